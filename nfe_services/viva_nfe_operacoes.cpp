// The component's whole tasks: send a batch and print the authorised
// documents, query, cancel, send events and correction letters, void,
// distribution and CSC, the retired services, and the printing and e-mail
// of events.
#include <string>
#include <vector>

#include "fiscal_core/estados_uf.h"
#include "fiscal_core/fuso_horario.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/pcn_cce_nfe.h"
#include "nfe_services/pcn_evento_nfe.h"
#include "nfe_services/viva_nfe.h"
#include "nfe_services/viva_nfe_danfe_class.h"
#include "nfe_services/web_services.h"
#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The error texts of Enviar and EnviarEvento spell these limits out as 50 and 20, so a change here
// must be made there too.
constexpr int kMaximoNFe = 50;
constexpr int kMaximoEventos = 20;

}  // namespace

bool TVIVaNFe::Enviar(int ALote, bool Imprimir, bool Sincrono, bool Zipado) {
    return Enviar(std::to_string(ALote), Imprimir, Sincrono, Zipado);
}

bool TVIVaNFe::Enviar(const std::string& ALote, bool Imprimir, bool Sincrono, bool Zipado) {
    // Cleared before the checks, so a refused batch leaves no earlier answer that could be read as
    // its own.
    WebServices().Enviar().Clear();
    WebServices().Retorno().Clear();
    TNotasFiscais& notas = NotasFiscais();
    if (notas.Count() <= 0) GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
    if (notas.Count() > kMaximoNFe)
        GerarException(
            "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
            std::to_string(notas.Count()));
    notas.Assinar();
    notas.Validar();
    const bool resultado = WebServices().Envia(ALote, Sincrono, Zipado);
    // The result of Envia does not gate the printing: each document is judged by its own
    // Confirmada, so the authorised part of a batch prints even when Envia returned false. If
    // Envia raises, nothing prints.
    if (DANFE() && Imprimir) {
        for (int i = 0; i < notas.Count(); ++i) {
            if (!notas[i].Confirmada()) continue;
            notas[i].Imprimir();
            // Reached only after a confirmed document, so this printer runs once, on the first
            // confirmed one rather than simply the first of the list.
            if (DANFE()->className() == "TVIVaNFeDANFERaveCB") break;
        }
    }
    return resultado;
}

bool TVIVaNFe::Consultar(const std::string& AChave) {
    TNotasFiscais& notas = NotasFiscais();
    if (notas.Count() == 0 && AChave.empty())
        GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    TNFeConsulta& consulta = WebServices().Consulta();
    if (!AChave.empty()) {
        notas.Clear();
        consulta.SetNFeChave(AChave);
        consulta.Executar();
    } else {
        // One client serves the whole list, so after the loop it holds the answer for the last
        // document only.
        for (int i = 0; i < notas.Count(); ++i) {
            consulta.SetNFeChave(notas[i].NumID());
            consulta.Executar();
        }
    }
    return true;
}

// Works through the list one document at a time: a query supplies the key and protocol, then a
// batch of one event goes out through EnviarEvento, each with the same ALote. A failure stops the
// loop, so with three documents and a refusal on the second, the first is already cancelled and
// the third untouched.
bool TVIVaNFe::Cancelamento(const std::string& AJustificativa, int ALote) {
    TNotasFiscais& notas = NotasFiscais();
    if (notas.Count() == 0) GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
    TNFeConsulta& consulta = WebServices().Consulta();
    for (int i = 0; i < notas.Count(); ++i) {
        consulta.SetNFeChave(notas[i].NumID());
        if (!consulta.Executar()) consulta.LevantarErro(consulta.Msg());

        const std::string chave = ExtrairDigitos(consulta.NFeChave());
        // Each round starts from an empty batch, so an earlier cancellation is not sent again;
        // events the application had added are lost.
        EventoNFe().Evento.Clear();
        TInfEvento& e = EventoNFe().Evento.Add().InfEvento;
        e.CNPJ = CopiarTexto(chave, 7, 14);
        // The key is digits: its first two are the state's code.
        e.SetcOrgao(chave.size() >= 2 ? std::stoi(chave.substr(0, 2)) : 0);
        // The time is taken for the state of the key, as TimeZoneConf directs, and its offset is
        // kept beside it so that the pair names one instant.
        const TDataHoraISO agora =
            AgoraNaUF(Configuracoes().WebServices().TimeZoneConf, UFCodigoParaSigla(e.cOrgao()));
        e.dhEvento = agora.DataHora;
        e.dhEventoOffsetMinutos = agora.OffsetMinutos;
        e.tpEvento = TpcnTpEvento::teCancelamento;
        e.chNFe = consulta.NFeChave();
        // Taken from the query just made, so EnviarEvento looks for a protocol elsewhere only if
        // this one is blank.
        e.detEvento.nProt = consulta.Protocolo();
        e.detEvento.xJust = AJustificativa;
        try {
            EnviarEvento(ALote);
        } catch (const std::exception& erro) {
            // The authority's reason when it answered; the cause itself when
            // no answer was read (a transport or signing failure).
            const std::string motivo = WebServices().EnvEvento().EventoRetorno().xMotivo;
            GerarException(motivo.empty() ? std::string(erro.what()) : motivo);
        }
    }
    return true;
}

// Completes the events in place, then sends them. What the caller filled wins, apart from tpAmb; a
// blank CNPJ, key or cancellation protocol comes from the matching loaded document. With no
// documents loaded, only the sequence number and environment are touched.
bool TVIVaNFe::EnviarEvento(std::int64_t idLote) {
    auto& eventos = EventoNFe().Evento;
    if (eventos.Count() <= 0) GerarException("ERRO: Nenhum Evento adicionado ao Lote");
    if (eventos.Count() > kMaximoEventos)
        GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                       std::to_string(eventos.Count()));
    TNFeEnvEvento& envio = WebServices().EnvEvento();
    envio.SetidLote(idLote);
    TNotasFiscais& notas = NotasFiscais();
    for (auto& item : eventos) {
        TInfEvento& e = item.InfEvento;
        if (e.nSeqEvento == 0) e.nSeqEvento = 1;
        // Overwrites whatever the event held, including the value copied from a correction letter,
        // so that events and configuration agree.
        e.tpAmb = Configuracoes().WebServices().Ambiente;
        if (notas.Count() == 0) continue;
        // Only the digits are compared with NumID, so a key written with blanks or a prefix still
        // matches; the event keeps its own spelling.
        const std::string chave = ExtrairDigitos(e.chNFe);
        NotaFiscal* nota = nullptr;
        if (!chave.empty()) {
            for (int i = 0; i < notas.Count() && !nota; ++i)
                if (notas[i].NumID() == chave) nota = &notas[i];
            if (!nota) {
                GerarException("Não existe NFe com a chave [" + chave + "] carregada");
                continue;
            }
        } else {
            // An event without a key belongs to the first document, so in a batch for several
            // documents the keys must be filled.
            nota = &notas[0];
        }
        if (Trim(e.CNPJ).empty()) e.CNPJ = nota->NFe().Emit.CNPJCPF;
        if (chave.empty()) e.chNFe = nota->NumID();
        // The protocol is looked for in the event, then in the loaded document, and only then by a
        // situation query. A failed query raises before any event of the batch is sent.
        if (e.tpEvento == TpcnTpEvento::teCancelamento && Trim(e.detEvento.nProt).empty()) {
            e.detEvento.nProt = nota->NFe().procNFe.nProt;
            if (Trim(e.detEvento.nProt).empty()) {
                TNFeConsulta& consulta = WebServices().Consulta();
                consulta.SetNFeChave(e.chNFe);
                if (!consulta.Executar()) consulta.LevantarErro(consulta.Msg());
                e.detEvento.nProt = consulta.Protocolo();
            }
        }
    }
    const bool resultado = envio.Executar();
    if (!resultado) envio.LevantarErro(envio.Msg());
    return resultado;
}

// Replaces the contents of the event batch, so events loaded there are lost; the letters
// themselves stay as they were.
bool TVIVaNFe::EnviarCartaCorrecao(std::int64_t idLote) {
    EventoNFe().Evento.Clear();
    for (const auto& origem : CartaCorrecao().CCe.Evento) {
        const pcnCCeNFe::TInfEvento& o = origem.InfEvento;
        TInfEvento& e = EventoNFe().Evento.Add().InfEvento;
        e.id = o.id;
        e.SetcOrgao(o.cOrgao);
        e.tpAmb = o.tpAmb;
        e.CNPJ = o.CNPJ;
        e.chNFe = o.chNFe;
        e.dhEvento = o.dhEvento;
        // Set here rather than copied: whatever type the letter held, it goes out as a correction
        // letter.
        e.tpEvento = TpcnTpEvento::teCCe;
        e.nSeqEvento = o.nSeqEvento;
        e.versaoEvento = o.versaoEvento;
        e.detEvento.versao = o.detEvento.versao;
        e.detEvento.descEvento = o.detEvento.descEvento;
        e.detEvento.xCorrecao = o.detEvento.xCorrecao;
        e.detEvento.SetxCondUso(o.detEvento.xCondUso());
    }
    return EnviarEvento(idLote);
}

bool TVIVaNFe::Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                          int ANumInicial, int ANumFinal) {
    // The model comes from the configuration, so that must be right for the range being voided.
    // The true below only says that the call did not raise.
    WebServices().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie,
                            ANumInicial, ANumFinal);
    return true;
}

bool TVIVaNFe::DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                               const std::string& ANSU, const std::string& AchNFe) {
    // The search fields are all written on each call, blanks included, so no value of an earlier
    // query stays in the shared client.
    TDistribuicaoDFe& d = WebServices().DistribuicaoDFe();
    d.cUFAutor = AcUFAutor;
    d.CNPJCPF = ACNPJCPF;
    d.ultNSU = AultNSU;
    d.NSU = ANSU;
    d.chNFe = AchNFe;
    const bool resultado = d.Executar();
    if (!resultado) d.LevantarErro(d.Msg());
    return resultado;
}

bool TVIVaNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF,
                                        const std::string& AultNSU) {
    // Only one of the three search values is filled, here ultNSU; the next two methods fill NSU
    // and chNFe in the same way.
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, AultNSU, "", "");
}

bool TVIVaNFe::DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU) {
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, "", ANSU, "");
}

bool TVIVaNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF,
                                          const std::string& AchNFe) {
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, "", "", AchNFe);
}

bool TVIVaNFe::AdministrarCSC(const std::string& ARaizCNPJ, TpcnIndOperacao AIndOP, int AIdCSC,
                              const std::string& ACodigoCSC) {
    TAdministrarCSCNFCe& c = WebServices().AdministrarCSCNFCe();
    c.RaizCNPJ = ARaizCNPJ;
    c.indOP = AIndOP;
    c.idCsc = AIdCSC;
    c.codigoCsc = ACodigoCSC;
    const bool resultado = c.Executar();
    if (!resultado) c.LevantarErro(c.Msg());
    return resultado;
}

bool TVIVaNFe::ConsultaNFeDest(const std::string&, TpcnIndicadorNFe, TpcnIndicadorEmissor,
                               const std::string&) {
    GerarException(
        "Após 02/05/2017 o Web Service ConsultaNFeDest foi desativado pela SEFAZ.\rFavor utilizar o método "
        "DistribuicaoDFe.");
    return false;
}

bool TVIVaNFe::Download() {
    GerarException(
        "Após 02/05/2017 o Web Service DownloadNFe foi desativado pela SEFAZ.\rFavor utilizar o método "
        "DistribuicaoDFe.");
    return false;
}

TVIVaNFeDANFEClass& TVIVaNFe::DANFEExigido() {
    if (!DANFE()) GerarException("Componente DANFE não associado.");
    // Keeps a null printer from being dereferenced should GerarException return.
    if (!DANFE()) throw DOREvEZaRererevoz("Componente DANFE não associado.");
    return *DANFE();
}

void TVIVaNFe::ImprimirEvento() { DANFEExigido().ImprimirEVENTO(nullptr); }

void TVIVaNFe::ImprimirEventoPDF() { DANFEExigido().ImprimirEVENTOPDF(nullptr); }

void TVIVaNFe::ImprimirInutilizacao() { DANFEExigido().ImprimirINUTILIZACAO(nullptr); }

void TVIVaNFe::ImprimirInutilizacaoPDF() { DANFEExigido().ImprimirINUTILIZACAOPDF(nullptr); }

void TVIVaNFe::EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                                 const std::vector<std::string>* sMensagem,
                                 const std::vector<std::string>* sCC, const std::vector<std::string>* Anexos,
                                 const std::vector<std::string>* sReplyTo) {
    std::vector<std::string> anexos;
    if (Anexos) anexos = *Anexos;
    // Must come first: it produces the PDF attached below, and it raises when no printer is
    // linked, which is why DANFE() is used unchecked afterwards.
    ImprimirEventoPDF();
    const std::string id =
        EventoNFe().Evento.Count() > 0 ? EventoNFe().Evento[0].InfEvento.id : std::string();
    // The name is rebuilt here, not asked of the printer, so both must follow one pattern: an Id
    // of "ID123" gives "123-procEventoNFe.pdf".
    anexos.push_back(IncluirBarra(DANFE()->PathPDF()) + ExtrairDigitos(id) + "-procEventoNFe.pdf");
    EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, nullptr, "", sReplyTo);
}

}  // namespace pdv
