/*
 * Writes the four validator requests as Integrador commands. GerarRequisicao fixes the shared
 * frame: identifier, component and method, then a constructor holding the validator key, then the
 * parameters, then the closing tags. Each writer supplies only its method name and a lambda that
 * adds its parameters. TMetodo, TConstrutor and TParametro all append to the same TGerador, so the
 * order of the calls is the order of the document, and alerts from every step gather in one list.
 */
#include "sat/pcn_vfpe_w.h"

#include "fiscal_core/entidades_xml.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr const char* kComponenteVFPe = "VFP-e";

// The writer every request uses: one line, no declaration.
void PrepararGerador(TGerador& g) {
    // Clearing both text and alerts lets one writer run again without joining two commands or
    // reporting old alerts.
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    g.Opcoes.IdentarXML = false;
}

// Envelope, constructor with the validator key, the parameters of `corpo`.
template <class Corpo>
bool GerarRequisicao(TGerador& g, int identificador, const char* metodo, const std::string& chave,
                     Corpo corpo) {
    PrepararGerador(g);
    TMetodo envelope(g);
    // The constructor has to stand between the Metodo tag and the request's own Parametros group.
    // The envelope is therefore told not to open that group, and it is opened and closed by hand
    // below.
    envelope.AdicionarParametros = false;
    envelope.GerarXml(identificador, kComponenteVFPe, metodo);
    TConstrutor(g).GerarXml("chaveAcessoValidador", chave);
    g.wGrupo("Parametros");
    TParametro parametro(g);
    // The lambda runs while the Parametros group is open; whatever it writes lands between the two
    // tags.
    corpo(parametro);
    g.wGrupo("/Parametros");
    envelope.FinalizarXml();
    // The list was emptied at the start, so this covers the envelope, the key and the parameters
    // of this command.
    return g.ListaDeAlertas.empty();
}

}  // namespace

// Leaves Metodo and Componente open, and Parametros too when AdicionarParametros is set, so that
// the caller can add content. FinalizarXml must follow to close them.
void TMetodo::GerarXml(int Identificador, const std::string& Componente, const std::string& Metodo) {
    FGerador.wGrupo("Integrador");
    FGerador.wGrupo("Identificador");
    FGerador.wCampo(TpcnTipoCampo::tcInt, "", "Valor", 1, 6, 1, Identificador);
    FGerador.wGrupo("/Identificador");
    // The attribute is built into the tag text by hand, so its value is escaped here; a quote in
    // the name would otherwise end the attribute early.
    FGerador.wGrupo("Componente Nome=\"" + EscaparXML(Componente) + "\"");
    FGerador.wGrupo("Metodo Nome=\"" + EscaparXML(Metodo) + "\"");
    if (AdicionarParametros) FGerador.wGrupo("Parametros");
}

// Closes in the reverse order of opening. AdicionarParametros must hold the same value as it did
// in GerarXml, or the Parametros tags no longer pair up.
void TMetodo::FinalizarXml() {
    if (AdicionarParametros) FGerador.wGrupo("/Parametros");
    FGerador.wGrupo("/Metodo");
    FGerador.wGrupo("/Componente");
    FGerador.wGrupo("/Integrador");
}

// The constructor has a Parametros group of its own, separate from the one that holds the
// request's parameters.
void TConstrutor::GerarXml(const std::string& Nome, const std::string& Valor) {
    FGerador.wGrupo("Construtor");
    FGerador.wGrupo("Parametros");
    TParametro(FGerador).GerarXml(Nome, Valor);
    FGerador.wGrupo("/Parametros");
    FGerador.wGrupo("/Construtor");
}

void TParametro::GerarXml(const std::string& Nome, const TValorCampo& Valor, TpcnTipoCampo Tipo,
                          bool ParseTextoXML) {
    FGerador.wGrupo("Parametro");
    FGerador.wCampo(TpcnTipoCampo::tcStr, "", "Nome", 1, 99, 1, Nome);
    // The upper limit handed to wCampo depends on the type: 99 for text, 15 for everything else.
    // The lower limit is 0, so an empty value is within range.
    FGerador.wCampo(Tipo, "", "Valor", 0, Tipo == TpcnTipoCampo::tcStr ? 99 : 15, 1, Valor, "",
                    ParseTextoXML);
    FGerador.wGrupo("/Parametro");
}

// For the test key, gives the amount with a decimal comma and at most 15 significant places where
// decimals can be dropped; any other key gets two decimals and a point. For example,
// 123456789012.3456 has 16 digits, 12 of them before the point, so it is rounded to 15 - 12 = 3
// decimals and becomes "123456789012,346".
std::string FormatarValorTotalVenda(const Currency& valor, const std::string& chaveAcessoValidador) {
    if (chaveAcessoValidador != kChaveTesteValidador) return valor.ToString(2);
    std::string texto = valor.ToStringCompacto();
    size_t digitos = 0, inteiros = 0;
    bool fracao = false;
    // Counts digits only, so a sign or the point does not use up the limit.
    for (char c : texto) {
        if (c == '.') fracao = true;
        if (c >= '0' && c <= '9') {
            ++digitos;
            if (!fracao) ++inteiros;
        }
    }
    if (digitos > 15) {
        // The counts are unsigned, so the subtraction is made only when fewer than 15 digits stand
        // before the point; otherwise no decimals are kept.
        const int casas = inteiros >= 15 ? 0 : static_cast<int>(15 - inteiros);
        texto = ArredondarNBR5891(valor, casas).ToStringCompacto();
    }
    // The comma is put in last because the count above looks for a point.
    return SubstituirTexto(texto, ".", ",");
}

bool TEnviarPagamentoW::GerarXml() {
    const TEnviarPagamento& p = FPagamento;
    return GerarRequisicao(
        Gerador, p.Identificador, "EnviarPagamento", p.ChaveAcessoValidador, [&](TParametro& w) {
            using enum TpcnTipoCampo;
            w.GerarXml("ChaveRequisicao", p.ChaveRequisicao);
            w.GerarXml("Estabelecimento", p.Estabelecimento);
            w.GerarXml("SerialPos", p.SerialPOS);
            w.GerarXml("Cnpj", p.CNPJ);
            w.GerarXml("IcmsBase", p.IcmsBase, tcDe2);
            // The comma form goes in as ready text, since it is no longer a number that tcDe2
            // could format. Real keys pass the Currency itself.
            if (p.ChaveAcessoValidador == kChaveTesteValidador)
                w.GerarXml("ValorTotalVenda",
                           FormatarValorTotalVenda(p.ValorTotalVenda, p.ChaveAcessoValidador));
            else
                w.GerarXml("ValorTotalVenda", p.ValorTotalVenda, tcDe2);
            w.GerarXml("HabilitarMultiplosPagamentos", p.HabilitarMultiplosPagamentos, tcBoolStr);
            w.GerarXml("HabilitarControleAntiFraude", p.HabilitarControleAntiFraude, tcBoolStr);
            w.GerarXml("CodigoMoeda", p.CodigoMoeda);
            w.GerarXml("EmitirCupomNFCE", p.EmitirCupomNFCE, tcBoolStr);
            w.GerarXml("OrigemPagamento", p.OrigemPagamento);
        });
}

bool TStatusPagamentoW::GerarXml() {
    // The Integrador method is called "EnviarStatusPagamento", which differs from the class name;
    // the string is what goes into the command.
    const TStatusPagamento& s = FStatus;
    return GerarRequisicao(Gerador, s.Identificador, "EnviarStatusPagamento", s.ChaveAcessoValidador,
                           [&](TParametro& w) {
                               using enum TpcnTipoCampo;
                               w.GerarXml("CodigoAutorizacao", s.CodigoAutorizacao);
                               w.GerarXml("Bin", s.Bin);
                               w.GerarXml("DonoCartao", s.DonoCartao);
                               w.GerarXml("DataExpiracao", s.DataExpiracao);
                               w.GerarXml("InstituicaoFinanceira", s.InstituicaoFinanceira);
                               w.GerarXml("Parcelas", s.Parcelas, tcInt);
                               w.GerarXml("CodigoPagamento", s.CodigoPagamento);
                               w.GerarXml("ValorPagamento", s.ValorPagamento, tcDe2);
                               w.GerarXml("idFila", s.IDFila, tcInt);
                               w.GerarXml("Tipo", s.Tipo);
                               w.GerarXml("UltimosQuatroDigitos", s.UltimosQuatroDigitos, tcInt);
                           });
}

bool TVerificarStatusValidadorW::GerarXml() {
    const TVerificarStatusValidador& v = FVerificar;
    return GerarRequisicao(Gerador, v.Identificador, "VerificarStatusValidador", v.ChaveAcessoValidador,
                           [&](TParametro& w) {
                               w.GerarXml("idFila", v.IDFila, TpcnTipoCampo::tcInt);
                               // Parameter names are spelled per command: this field goes out as
                               // "cnpj" here, "Cnpj" in EnviarPagamento and "CNPJ" in
                               // RespostaFiscal. Keep each spelling when editing.
                               w.GerarXml("cnpj", v.CNPJ);
                           });
}

bool TRespostaFiscalW::GerarXml() {
    const TRespostaFiscal& r = FResposta;
    return GerarRequisicao(Gerador, r.Identificador, "RespostaFiscal", r.ChaveAcessoValidador,
                           [&](TParametro& w) {
                               // Numbers name their type explicitly, while the texts that follow
                               // rely on the default of GerarXml.
                               w.GerarXml("idFila", r.IDFila, TpcnTipoCampo::tcInt);
                               w.GerarXml("ChaveAcesso", r.ChaveAcesso);
                               w.GerarXml("Nsu", r.Nsu);
                               w.GerarXml("NumerodeAprovacao", r.NumerodeAprovacao);
                               w.GerarXml("Bandeira", r.Bandeira);
                               w.GerarXml("Adquirente", r.Adquirente);
                               w.GerarXml("CNPJ", r.CNPJ);
                               // The fiscal print comes inside a CDATA section, which escaping would
                               // turn into text (markup and all, its line breaks lost): it goes
                               // into the command unchanged, as the Integrador's own commands do.
                               w.GerarXml("ImpressaoFiscal", r.ImpressaoFiscal, TpcnTipoCampo::tcStr,
                                          r.ImpressaoFiscal.find("<![CDATA[") == std::string::npos);
                               w.GerarXml("NumeroDocumento", r.NumeroDocumento);
                           });
}

}  // namespace pdv
