/*
 * Asks for one taxpayer in the state register and reads the answer back. GerarXML writes a single
 * infCons group, while LerXML takes the answer's header from infCons and then walks the infCad
 * groups nested in it. CNPJ and CPF pass through one padding helper on the way in, so they can be
 * compared at full length.
 */
#include "nfe_services/pcn_cons_cad.h"

#include <exception>

#include "nfe_services/pcn_mensagem.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The answer's layout allows the numbers without their leading zeros.
std::string Completado(const std::string& numero, std::size_t tamanho) {
    const std::size_t n = TamanhoTexto(numero);
    // An absent number stays empty instead of turning into a row of zeros, and one that is already
    // long enough is returned uncut. With tamanho 14, a 13-digit CNPJ gains one zero and a
    // 12-digit one gains two.
    if (n == 0 || n >= tamanho) return numero;
    return CompletarAEsquerda(numero, static_cast<long long>(tamanho), U'0');
}

}  // namespace

bool TConsCad::GerarXML() {
    using enum TpcnTipoCampo;
    mensagem::AbrirRaiz(Gerador, "ConsCad", Versao);
    Gerador.wGrupo("infCons");
    Gerador.wCampo(tcStr, "GP04", "xServ", 8, 8, 1, "CONS-CAD", "Descrição do serviço");
    Gerador.wCampo(tcStr, "GP05", "UF", 2, 2, 1, UF, "Sigla da UF");
    // The chain keeps infCons to a single number: with IE and CNPJ both filled, only IE is
    // written.
    if (!IE.empty())
        Gerador.wCampo(tcStr, "GP06", "IE", 2, 14, 1, IE, "Inscrição Estadual");
    else if (!CNPJ.empty())
        Gerador.wCampoCNPJCPF("GP07", "CNPJ", CNPJ);
    else if (!CPF.empty())
        Gerador.wCampoCNPJCPF("GP08", "CPF", CPF);
    Gerador.wGrupo("/infCons");
    Gerador.wGrupo("/ConsCad");
    return Gerador.ListaDeAlertas.empty();
}

bool TRetConsCad::LerXML() {
    try {
        // Versao reads from the current group and nothing has been extracted yet, so the whole
        // answer is made the group by hand. This has to come before infCons narrows it.
        Leitor.Grupo = Leitor.Arquivo;
        versao = Leitor.Versao();
        if (Leitor.rExtrai(1, "infCons").empty()) return false;
        // The header fields are read before the loop below, which moves the reader on to each
        // infCad. As infCons also encloses those groups, a number found here may be the first
        // establishment's.
        CNPJ = Completado(Leitor.Texto("CNPJ"), 14);
        CPF = Completado(Leitor.Texto("CPF"), 11);
        verAplic = Leitor.Texto("verAplic");
        cStat = Leitor.Inteiro("cStat");
        xMotivo = Leitor.Texto("xMotivo");
        UF = Leitor.Texto("UF");
        IE = Leitor.Texto("IE");
        Leitor.DataHora("dhCons", dhCons, dhConsOffsetMinutos);
        cUF = Leitor.Inteiro("cUF");

        bool algum = false;
        for (int i = 1; !Leitor.rExtrai(2, "infCad", "", i).empty(); ++i) {
            algum = true;
            TInfCadCollectionItem& item = InfCad.Add();
            item.IE = Leitor.Texto("IE");
            item.CNPJ = Completado(Leitor.Texto("CNPJ"), 14);
            item.CPF = Completado(Leitor.Texto("CPF"), 11);
            item.UF = Leitor.Texto("UF");
            item.cSit = Leitor.Inteiro("cSit");
            item.indCredNFe = Leitor.Inteiro("indCredNFe");
            item.indCredCTe = Leitor.Inteiro("indCredCTe");
            item.xNome = Leitor.Texto("xNome");
            item.xFant = Leitor.Texto("xFant");
            item.xRegApur = Leitor.Texto("xRegApur");
            item.CNAE = Leitor.Inteiro("CNAE");
            item.dIniAtiv = Leitor.Data("dIniAtiv");
            item.dUltSit = Leitor.Data("dUltSit");
            item.dBaixa = Leitor.Data("dBaixa");
            item.IEUnica = Leitor.Texto("IEUnica");
            item.IEAtual = Leitor.Texto("IEAtual");
            // The address sits in ender, inside this group.
            item.xLgr = Leitor.Texto("xLgr");
            item.nro = Leitor.Texto("nro");
            item.xCpl = Leitor.Texto("xCpl");
            item.xBairro = Leitor.Texto("xBairro");
            item.cMun = Leitor.Inteiro("cMun");
            item.xMun = Leitor.Texto("xMun");
            item.CEP = Leitor.Inteiro("CEP");
        }
        // After a successful read InfCad therefore has at least one item, so a caller must look at
        // its contents, not the count, to know whether anyone was found.
        if (!algum) InfCad.Add();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv
