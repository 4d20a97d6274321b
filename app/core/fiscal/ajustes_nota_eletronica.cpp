/*
 * Derives plain settings records from the configuration and company rows. The folders worked out
 * by CalcularPastasFiscais feed both AjustesNFe and AjustesSAT, so NF-e and CF-e files share
 * ARQUIVOS and TMP. For the SAT, the stored maker name picks a row of a fixed table, and that row
 * decides the library path, the answer encoding and the use of the Integrador. Names that match
 * nothing give an empty optional or a cleared record instead of an error; only
 * ChecarImpressoraNFCe refuses a configuration outright.
 */
#include "app/core/fiscal/ajustes_nota_eletronica.h"

#include <stdexcept>

#include "platform/arquivos.h"
#include "platform/enumerado.h"
#include "platform/texto.h"
#include "printing/device.h"

namespace pdv {

namespace {

// Only an exact capital "S" switches a flag on; "s", "N" and an empty column all read as false.
bool Sim(const std::string& v) { return v == "S"; }

// Exact names, as the element-name lookup of the stored data.
template <class E>
std::optional<E> ElementoDeNomeExato(std::string_view nome) {
    // The position in the name table is cast straight to the enumerator, so the table must follow
    // the enum's order, with values running from 0 without gaps.
    const auto& nomes = NomesEnumerado<E>::nomes;
    for (std::size_t i = 0; i < nomes.size(); ++i)
        if (nomes[i] == nome) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace

// Both texts are compared to the letter, accents included. Any application type other than "NFCE"
// passes, whatever its printer.
void ChecarImpressoraNFCe(std::string_view tipoAplicativo, std::string_view impressora) {
    if (tipoAplicativo == "NFCE" && !ImpressoraESCPOS(impressora))
        throw std::runtime_error(kMsgImpressoraNFCeNaoSuportada);
}

// Paths are joined as plain text: "/pdv/" gives "/pdv/DOCUMENTOS/PDF/", while "/pdv" without its
// slash would give "/pdvDOCUMENTOS/PDF/".
TPastasFiscais CalcularPastasFiscais(const std::string& pathApp, const std::string& pathLog, TDateTime hoje) {
    TPastasFiscais p;
    p.PathSchemas = pathApp + "SCHEMAS/";
    p.PathArqDFe = pathApp + "DOCUMENTOS/";
    p.PathPDF = p.PathArqDFe + "PDF/";
    p.PathArquivos = p.PathArqDFe + "ARQUIVOS/";
    p.PathTmp = p.PathArqDFe + "TMP/";
    // For 5 March 2024 this is "20240305", so the SAT log becomes SAT_20240305.TXT and the names
    // sort by date. The day is fixed at this call; a later day needs a new calculation.
    const std::string dia = FormatDateTime("yyyymmdd", hoje);
    p.ArqLogSAT = pathLog + "SAT_" + dia + ".TXT";
    p.ArqLogIntegrador = pathLog + "INTEGRADOR_" + dia + ".TXT";
    p.ArqLogPosPrinter = pathLog + "POSPRINTER_" + dia + ".TXT";
    return p;
}

// A cleared record has neither maker nor file name, so its result is only pathApp + "SAT_DLL//".
std::string TSatModelo::PathDll(const std::string& pathApp) const {
    return pathApp + "SAT_DLL/" + Fabricante + "/" + NomeDll;
}

const std::vector<TSatModelo>& ModelosSAT() {
    // The makers' Windows library names, with the shared-object ending of
    // this system; base names and their letter case are the makers'.
    using M = TVIVaSATModelo;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The values follow the member order of TSatModelo (maker, kind, UTF8, code page,
    // file); reordering those members means reordering the rows too.
    static const std::vector<TSatModelo> tabela = {
        {"Bematech", M::satDinamico_stdcall, false, 0, "BemaSAT32.so"},
        {"DIMEP", M::satDinamico_stdcall, false, 0, "dllsat.so"},
        {"Emulador", M::satDinamico_stdcall, false, 0, "SAT.so"},
        {"Kryptus", M::satDinamico_stdcall, false, 0, "SAT_DK_stdcall.so"},
        {"Sweda", M::satDinamico_stdcall, false, 0, "SATDLL.so"},
        {"Tanca", M::satDinamico_stdcall, false, 0, "SAT.so"},
        {"Daruma", M::satDinamico_stdcall, false, 0, "dllsat.so"},
        {"MF-e Integrador", M::mfe_Integrador_XML, false, 0, "dllsat.so"},
    };
    return tabela;
}

// The row is returned as a copy, so a caller may change or clear it without touching the table. An
// unknown maker is recognised by Tipo being satNenhum.
TSatModelo GetModeloSAT(std::string_view fabricante) {
    for (const auto& m : ModelosSAT())
        if (IgualSemCaixa(m.Fabricante, fabricante)) return m;
    return TSatModelo();
}

std::string GetModelosSATSuportados() {
    std::string r;
    for (const auto& m : ModelosSAT()) r += m.Fabricante + "\r\n";
    return r;
}

std::optional<TVIVaPosPrinterModelo> StrToModeloPosPrinter(std::string_view nome) {
    return ElementoDeNomeExato<TVIVaPosPrinterModelo>(nome);
}
std::optional<TVIVaPosPaginaCodigo> StrToPaginaCodigo(std::string_view nome) {
    return ElementoDeNomeExato<TVIVaPosPaginaCodigo>(nome);
}
std::optional<TVIVaSATModelo> StrToModeloSAT(std::string_view nome) {
    return ElementoDeNomeExato<TVIVaSATModelo>(nome);
}

std::string PortaPosPrinter(const std::string& IMP_PORTA) {
    // No queue list is asked: a name that no port rule claims is a queue anyway.
    switch (DeduzirTipoPortaTexto(IMP_PORTA)) {
        case TVIVaDeviceType::dtSerial:
        case TVIVaDeviceType::dtParallel:
        case TVIVaDeviceType::dtFile:
        case TVIVaDeviceType::dtTCP:
            return IMP_PORTA;
        // With no default label, the compiler can warn when a new device type is added and has no
        // decision here.
        case TVIVaDeviceType::dtRawPrinter:
        case TVIVaDeviceType::dtHook:
            break;
    }
    // The prefix is tested on an upper-case copy, but the text goes back as typed: "raw:caixa"
    // stays "raw:caixa", while a queue "CAIXA" becomes "RAW:CAIXA".
    if (IniciaCom(MaiusculasPt(IMP_PORTA), "RAW:")) return IMP_PORTA;
    return "RAW:" + IMP_PORTA;
}

TAjustesPosPrinter AjustesPosPrinter(const TLinhaConfiguracaoFiscal& cfg) {
    TAjustesPosPrinter a;
    a.Modelo = StrToModeloPosPrinter(cfg.IMP_MODELO);
    a.PaginaDeCodigo = StrToPaginaCodigo(cfg.IMP_PAGINA_CODIGO);
    a.Baud = cfg.IMP_VELOCIDADE;
    a.Porta = PortaPosPrinter(cfg.IMP_PORTA);
    return a;
}

TAjustesEmail AjustesEmail(const TLinhaConfiguracaoFiscal& cfg, const TLinhaEmpresaFiscal& empresa) {
    TAjustesEmail a;
    a.From = cfg.EMAIL;
    a.FromName = empresa.NOME_FANTASIA;
    a.Host = cfg.SMTP_SERVIDOR;
    a.Port = cfg.SMTP_PORTA;
    a.Username = cfg.SMTP_USUARIO;
    a.Password = cfg.SMTP_SENHA;
    a.SetSSL = Sim(cfg.SMTP_SSL);
    a.SetTLS = Sim(cfg.SMTP_TLS);
    return a;
}

TAjustesNFe AjustesNFe(const TLinhaConfiguracaoFiscal& cfg, const TLinhaEmpresaFiscal& empresa,
                       const TPastasFiscais& pastas) {
    TAjustesNFe a;
    // Here the company's state decides on the Integrador; in AjustesSAT it is the SAT model. The
    // two settings can therefore differ on the same terminal.
    if (empresa.CIDADE_UF == "CE") {
        a.UsaIntegrador = true;
        a.ChaveAcessoValidador = cfg.MFE_CHAVE_ACESSO;
    }
    a.PathNFe = pastas.PathArquivos;
    a.PathSalvar = pastas.PathTmp;
    a.PathSchemas = pastas.PathSchemas;
    a.IdCSC = cfg.NFCE_TOKEN_ID;
    a.CSC = cfg.NFCE_TOKEN_NUMERO;
    a.NumeroSerie = cfg.CERTIFICADO_NUMERO;
    a.Senha = cfg.CERTIFICADO_SENHA;
    a.UF = cfg.WS_UF_DESTINO;
    // Anything but an exact "P", an empty column included, selects the test environment, so
    // production has to be chosen explicitly.
    a.Ambiente = cfg.WS_TIPO_AMBIENTE == "P" ? TpcnTipoAmbiente::taProducao : TpcnTipoAmbiente::taHomologacao;
    a.ProxyHost = cfg.WS_PROXY_HOST;
    a.ProxyPort = cfg.WS_PROXY_PORTA;
    a.ProxyUser = cfg.WS_PROXY_USUARIO;
    a.ProxyPass = cfg.WS_PROXY_SENHA;
    a.DANFeESCPOS = ImpressoraESCPOS(cfg.IMPRESSORA);
    // The system printer's name is filled in only when that path is taken; with ESC/POS it stays
    // empty.
    if (!a.DANFeESCPOS) a.Impressora = cfg.IMPRESSORA;
    a.ImprimeEmUmaLinha = Sim(cfg.IMP_UMA_LINHA);
    a.PathPDF = pastas.PathPDF;
    a.Logo = cfg.LOGOMARCA;
    a.Site = cfg.WEBSITE;
    a.Email = cfg.EMAIL;
    return a;
}

TAjustesSAT AjustesSAT(const TLinhaConfiguracaoFiscal& cfg, const TLinhaEmpresaFiscal& empresa,
                       const TPastasFiscais& pastas, const std::string& pathApp, int numeroCaixa) {
    TAjustesSAT a;
    a.Modelo = GetModeloSAT(cfg.SAT_MODELO);
    a.NomeDLL = a.Modelo.PathDll(pathApp);
    // The validator key is copied only for the Integrador model and stays empty for the others.
    if (a.Modelo.Tipo == TVIVaSATModelo::mfe_Integrador_XML) {
        a.UsaIntegrador = true;
        a.ChaveAcessoValidador = cfg.MFE_CHAVE_ACESSO;
    }
    a.ide_numeroCaixa = numeroCaixa;
    a.ide_CNPJ = cfg.SAT_SH_CNPJ;
    a.emit_CNPJ = empresa.CNPJ;
    a.emit_IE = empresa.IE;
    a.emit_IM = empresa.IM;
    if (empresa.CRT == 1 || empresa.CRT == 2)
        a.emit_cRegTrib = TpcnRegTrib::RTSimplesNacional;
    else if (empresa.CRT == 3)
        a.emit_cRegTrib = TpcnRegTrib::RTRegimeNormal;
    // Every row of the table has code page 0 and UTF8 false, but an unknown maker brings the
    // cleared record's UTF8 = true.
    a.PaginaDeCodigo = a.Modelo.PaginaCodigo;
    a.EhUTF8 = a.Modelo.UTF8;
    a.PastaCFeVenda = pastas.PathArquivos;
    a.PastaEnvio = pastas.PathTmp;
    a.ExtratoESCPOS = ImpressoraESCPOS(cfg.IMPRESSORA);
    a.ImprimeEmUmaLinha = Sim(cfg.IMP_UMA_LINHA);
    if (!a.ExtratoESCPOS) {
        a.PrinterName = cfg.IMPRESSORA;
        // The .bmp wins when both files exist. The logo is looked for directly in the program's
        // folder; the LOGOMARCA column that AjustesNFe uses plays no part here.
        for (const char* nome : {"logomarca.bmp", "logomarca.jpg"})
            if (ArquivoExiste(pathApp + nome)) {
                a.Logo = pathApp + nome;
                break;
            }
    }
    return a;
}

}  // namespace pdv
