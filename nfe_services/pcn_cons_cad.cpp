#include "nfe_services/pcn_cons_cad.h"

#include <exception>

#include "nfe_services/pcn_mensagem.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The answer's layout allows the numbers without their leading zeros.
std::string Completado(const std::string& numero, std::size_t tamanho) {
    const std::size_t n = TamanhoTexto(numero);
    if (n == 0 || n >= tamanho) return numero;
    return CompletarAEsquerda(numero, static_cast<long long>(tamanho), U'0');
}

TDateTime Data(TLeitor& Leitor, const std::string& Tag) {
    return Leitor.rCampo(TpcnTipoCampo::tcDat, Tag).ComoDataHora();
}

}  // namespace

bool TConsCad::GerarXML() {
    using enum TpcnTipoCampo;
    mensagem::AbrirRaiz(Gerador, "ConsCad", Versao);
    Gerador.wGrupo("infCons");
    Gerador.wCampo(tcStr, "GP04", "xServ", 8, 8, 1, "CONS-CAD", "Descrição do serviço");
    Gerador.wCampo(tcStr, "GP05", "UF", 2, 2, 1, UF, "Sigla da UF");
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
        Leitor.Grupo = Leitor.Arquivo;
        versao = mensagem::Versao(Leitor);
        if (Leitor.rExtrai(1, "infCons").empty()) return false;
        CNPJ = Completado(mensagem::Texto(Leitor, "CNPJ"), 14);
        CPF = Completado(mensagem::Texto(Leitor, "CPF"), 11);
        verAplic = mensagem::Texto(Leitor, "verAplic");
        cStat = mensagem::Inteiro(Leitor, "cStat");
        xMotivo = mensagem::Texto(Leitor, "xMotivo");
        UF = mensagem::Texto(Leitor, "UF");
        IE = mensagem::Texto(Leitor, "IE");
        mensagem::DataHora(Leitor, "dhCons", dhCons, dhConsOffsetMinutos);
        cUF = mensagem::Inteiro(Leitor, "cUF");

        bool algum = false;
        for (int i = 1; !Leitor.rExtrai(2, "infCad", "", i).empty(); ++i) {
            algum = true;
            TInfCadCollectionItem& item = InfCad.Add();
            item.IE = mensagem::Texto(Leitor, "IE");
            item.CNPJ = Completado(mensagem::Texto(Leitor, "CNPJ"), 14);
            item.CPF = Completado(mensagem::Texto(Leitor, "CPF"), 11);
            item.UF = mensagem::Texto(Leitor, "UF");
            item.cSit = mensagem::Inteiro(Leitor, "cSit");
            item.indCredNFe = mensagem::Inteiro(Leitor, "indCredNFe");
            item.indCredCTe = mensagem::Inteiro(Leitor, "indCredCTe");
            item.xNome = mensagem::Texto(Leitor, "xNome");
            item.xFant = mensagem::Texto(Leitor, "xFant");
            item.xRegApur = mensagem::Texto(Leitor, "xRegApur");
            item.CNAE = mensagem::Inteiro(Leitor, "CNAE");
            item.dIniAtiv = Data(Leitor, "dIniAtiv");
            item.dUltSit = Data(Leitor, "dUltSit");
            item.dBaixa = Data(Leitor, "dBaixa");
            item.IEUnica = mensagem::Texto(Leitor, "IEUnica");
            item.IEAtual = mensagem::Texto(Leitor, "IEAtual");
            // The address sits in ender, inside this group.
            item.xLgr = mensagem::Texto(Leitor, "xLgr");
            item.nro = mensagem::Texto(Leitor, "nro");
            item.xCpl = mensagem::Texto(Leitor, "xCpl");
            item.xBairro = mensagem::Texto(Leitor, "xBairro");
            item.cMun = mensagem::Inteiro(Leitor, "cMun");
            item.xMun = mensagem::Texto(Leitor, "xMun");
            item.CEP = mensagem::Inteiro(Leitor, "CEP");
        }
        if (!algum) InfCad.Add();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv
