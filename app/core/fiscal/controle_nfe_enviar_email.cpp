/*
 * Checks the recipient's address, reloads the stored document into the shared NF-e component and
 * mails it from there. Confirmar drives the whole sequence, while Assunto and Corpo only build
 * text from the values given to them. Every failure leaves as an exception, so a normal return
 * means the send call completed.
 */
#include "app/core/fiscal/controle_nfe_enviar_email.h"

#include <stdexcept>

#include "fiscal_core/viva_validador.h"
#include "nfe_model/pcn_nfe.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// A control character in an address would write headers of its own.
bool TemControle(const std::string& s) {
    // The bytes must be unsigned: as negative chars, the UTF-8 bytes of accented letters would
    // also pass the < 0x20 test.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// Line breaks are dropped, not replaced by a space, so "A\r\nB" becomes "AB" and the subject stays
// a single header line.
std::string UmaLinha(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != '\r' && c != '\n') r += c;
    return r;
}

}  // namespace

TControleNFeEnviarEmail::TControleNFeEnviarEmail(TdtmNotaEletronica& nota, int ASerie, int ANumero,
                                                 const std::string& AEmailDest)
    : Serie(ASerie), Numero(ANumero), EmailDest(Trim(AEmailDest)), nota_(nota) {}

// Number 123 of series 1 gives "Nota Eletrônica 000000123/001 - " and the issuer's name.
std::string TControleNFeEnviarEmail::Assunto(int numero, int serie, const std::string& emitente) {
    return "Nota Eletrônica " + Int64ComZeros(numero, 9) + "/" + Int64ComZeros(serie, 3) + " - " +
           UmaLinha(emitente);
}

std::vector<std::string> TControleNFeEnviarEmail::Corpo(const TNFe& nfe) {
    const auto& emit = nfe.Emit;
    // Each element is one line of the message. The authorisation date is left blank when the
    // document holds no receipt date, instead of formatting an empty one.
    return {"Prezado,",
            "",
            "Você está recebendo o arquivo XML referente a seguinte nota fiscal eletrônica:",
            "Número:" + Int64ComZeros(nfe.Ide.nNF, 9),
            "Série: " + Int64ComZeros(nfe.Ide.serie, 3),
            "Data de Emissão: " + FormatDateTime("dd/mm/yyyy", nfe.Ide.dEmi),
            "Emitente: " + emit.xNome,
            "Destinatário: " + nfe.Dest.xNome,
            "",
            "Autorizada em: " +
                (nfe.procNFe.dhRecbto.Vazio() ? "" : FormatDateTime("dd/mm/yyyy", nfe.procNFe.dhRecbto)),
            "Número do protocolo: " + nfe.procNFe.nProt,
            "Chave de acesso: " + nfe.procNFe.chNFe,
            "",
            "",
            "Atenciosamente,",
            "",
            emit.xNome,
            emit.EnderEmit.xMun + "/" + emit.EnderEmit.UF,
            FormatarTelefone(emit.EnderEmit.fone)};
}

bool TControleNFeEnviarEmail::Confirmar() {
    // Trimmed again because EmailDest is a public field that may have been edited since the
    // constructor.
    const std::string para = Trim(EmailDest);
    // The focus callback is optional and runs before the throw, so the field is already selected
    // when the caller shows the error.
    auto falhar = [this](const char* texto) {
        if (FocarEmail) FocarEmail();
        throw std::runtime_error(texto);
    };
    if (para.empty()) falhar("Informe o e-mail do destinatário!");
    if (TemControle(para)) falhar("E-mail do destinatário inválido!");
    // The terminal's mail settings as they are now.
    nota_.ConfigurarNFe();
    // Must come before Items(0) is taken; the references below point into the component's list and
    // last only while that document stays loaded.
    nota_.CarregarXMLNFeFromDB(Serie, Numero);
    NotaFiscal& documento = nota_.VIVaNFe1.NotasFiscais().Items(0);
    const TNFe& nfe = documento.NFe();
    const std::vector<std::string> corpo = Corpo(nfe);
    documento.EnviarEmail(para, Assunto(nfe.Ide.nNF, nfe.Ide.serie, nfe.Emit.xNome), &corpo, EnviarPDF);
    return true;
}

}  // namespace pdv
