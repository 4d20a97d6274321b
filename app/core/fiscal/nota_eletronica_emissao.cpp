// Issuing an NFC-e: sign, check, write ahead, send, store the outcome and
// print it; the offline contingency, the later send of an offline document,
// the settling of a document an earlier attempt left, the service status and
// the NF-e component's progress.
#include "app/core/dados/erro_banco.h"
#include "app/core/fiscal/hora_local.h"
#include "app/core/fiscal/nota_eletronica.h"
#include "fiscal_core/dfe_excecao.h"
#include "fiscal_core/estados_uf.h"
#include "fiscal_core/fuso_horario.h"
#include "nfe_services/web_services.h"
#include "platform/ao_sair.h"
#include "platform/data_hora.h"
#include "platform/envio_http.h"
#include "platform/errors.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr const char* kMsgAutorizadaNaoGravada =
    "A NFC-e foi autorizada, mas não foi possível gravá-la no banco de dados. Finalize a venda novamente "
    "para "
    "registrá-la.";
constexpr const char* kMsgOffLineNaoGravada =
    "A NFC-e foi emitida em modo off-line, mas não foi possível gravá-la no banco de dados. Finalize a venda "
    "novamente para registrá-la.";
constexpr const char* kMsgProtocoloDeOutraNFe =
    "A autorização recebida não é desta NFC-e: o protocolo não traz a sua chave de acesso.";
constexpr int kNaoConsta = 217;

bool Contem(const std::string& s, std::string_view parte) { return s.find(parte) != std::string::npos; }

// The transport's failures that mean the authority was not reached: host not
// resolved, time-out, no connection, secure channel, read from the code the
// error carries (its text holds the URL, whose digits decide nothing); and
// the texts of a service that is down. Accents are not folded: "NÃO" is not
// "NAO".
bool FalhaDeConexao(const std::exception& e) {
    if (const auto* d = dynamic_cast<const DOREvEZaRererevoz*>(&e)) {
        switch (d->CodigoTransporte()) {
            case ERRO_HTTP_NOME_NAO_RESOLVIDO:
            case ERRO_HTTP_TIMEOUT:
            case ERRO_HTTP_SEM_CONEXAO:
            case ERRO_HTTP_CANAL_SEGURO:
                return true;
            default:
                break;
        }
    }
    const std::string m = MaiusculasPt(e.what());
    for (const char* texto : {"TIMED OUT", "ERRO NAO CATALOGADO", "SERVICO PARALISADO"})
        if (Contem(m, texto)) return true;
    return false;
}

std::string StatusMotivo(int status, const std::string& motivo) {
    return std::to_string(status) + " - " + motivo;
}

// An authorisation is stored only from a protocol that names this very
// document.
bool ProtocoloDaNota(const NotaFiscal& nota) {
    return ExtrairDigitos(nota.NFe().procNFe.chNFe) == nota.NumID();
}

// The protocol's receipt time as the terminal's wall time; a time read
// without its offset is taken as it is.
TDateTime DataHoraLocal(const TProcNFe& p) {
    if (p.dhRecbto.Milissegundos() <= 0) return TDateTime();
    return HoraLocal(p.dhRecbto, p.dhRecbtoOffsetMinutos);
}

}  // namespace

void TdtmNotaEletronica::Progresso(const std::string& titulo, const std::string& texto) {
    if (FStatusVenda)
        FStatusVenda->SetMensagemStatusNFe(texto);
    else
        Status().MensagemStatus(titulo, texto);
}

void TdtmNotaEletronica::VIVaNFe1StatusChange() {
    const std::string titulo = VIVaNFe1.Configuracoes().WebServices().Ambiente == TpcnTipoAmbiente::taProducao
                                   ? "Ambiente de Produção: \r\n"
                                   : "Ambiente de Homologação: \r\n";
    std::string texto;
    switch (VIVaNFe1.Status()) {
        case TStatusVIVaNFe::stIdle:
            Status().Fechar();
            return;
        case TStatusVIVaNFe::stNFeStatusServico:
            texto = "Verificando Status do servico...";
            break;
        case TStatusVIVaNFe::stNFeRecepcao:
            texto = "Enviando dados da NFe...";
            break;
        case TStatusVIVaNFe::stNFeRetRecepcao:
            texto = "Recebendo dados da NFe...";
            break;
        case TStatusVIVaNFe::stNFeConsulta:
            texto = "Consultando NFe...";
            break;
        case TStatusVIVaNFe::stNFeCancelamento:
            texto = "Enviando cancelamento de NFe...";
            break;
        case TStatusVIVaNFe::stNFeInutilizacao:
            texto = "Enviando pedido de inutilização...";
            break;
        case TStatusVIVaNFe::stNFeRecibo:
            texto = "Consultando recibo de lote...";
            break;
        case TStatusVIVaNFe::stNFeCadastro:
            texto = "Consultando cadastro...";
            break;
        case TStatusVIVaNFe::stNFeEmail:
            texto = "Enviando nota eletrônica por e-mail...";
            break;
        case TStatusVIVaNFe::stNFeCCe:
            texto = "Enviando carta de correção eletrônica...";
            break;
        case TStatusVIVaNFe::stNFeEvento:
            texto = "Enviando evento...";
            break;
        default:
            return;
    }
    Progresso(titulo, texto);
}

// ---- steps ----

void TdtmNotaEletronica::AssinarEValidar(NotaFiscal& nota) {
    try {
        VIVaNFe1.NotasFiscais().Assinar();
        VIVaNFe1.NotasFiscais().Validar();
    } catch (const std::exception&) {
        const std::string alertas = Trim(nota.Alertas());
        if (!alertas.empty()) throw EFilerError(alertas);
        if (!Trim(nota.ErroValidacao()).empty())
            throw EFilerError(nota.ErroValidacao() + nota.ErroValidacaoCompleto());
        throw;
    }
}

std::string TdtmNotaEletronica::XMLPrevio(int ASerie, int ANumero) {
    const auto venda = FVendas.CarregarCabecalho(ASerie, ANumero);
    if (!venda || venda->Situacao != TSituacaoVenda::Aberta) return {};
    return Trim(venda->XML).empty() ? std::string() : venda->XML;
}

// The signed document goes into the open row before it is sent, so that an
// answer lost on the way (or a failed store after it) can be settled later
// with the very document the authority may hold.
bool TdtmNotaEletronica::GravarXMLPrevio(int ASerie, int ANumero, const std::string& AChave,
                                         const std::string& AXML) {
    try {
        return FVendas.GravarXMLPrevio(ASerie, ANumero, AChave, AXML) > 0;
    } catch (const std::exception& e) {
        throw ErroAoGravar("Ocorreu o seguinte erro ao gravar a NFC-e antes do envio:", e);
    }
}

void TdtmNotaEletronica::LimparXMLPrevio(int ASerie, int ANumero) {
    GravarOuAvisar(kErroGravarSituacao, [&] {
        FVendas.LimparXMLPrevio(ASerie, ANumero);
        return true;
    });
}

void TdtmNotaEletronica::GravarEmitida(int AStatus, const std::string& AMotivo) {
    NotaFiscal& nota = VIVaNFe1.NotasFiscais().Items(0);
    const TNFe& nfe = nota.NFe();
    if (!ProtocoloDaNota(nota)) throw EVIVaNFeException(kMsgProtocoloDeOutraNFe);
    if (!GravarAutorizacao(nfe.Ide.serie, nfe.Ide.nNF, nfe.procNFe.chNFe, nfe.procNFe.nProt,
                           DataHoraLocal(nfe.procNFe), nota.XMLOriginal(), AStatus, AMotivo))
        throw EVIVaNFeException(kMsgAutorizadaNaoGravada);
}

void TdtmNotaEletronica::ImprimirViaConsumidor() {
    try {
        if (TVIVaNFeDANFEClass* danfe = VIVaNFe1.DANFE()) danfe->ViaConsumidor = true;
        VIVaNFe1.NotasFiscais().Imprimir();
    } catch (const std::exception& e) {
        Msgs().MsgErro("Erro Impressão", std::string("Erro ao imprimir:\r\n") + e.what());
    }
}

void TdtmNotaEletronica::ImprimirContingencia(int ASerie, int ANumero) {
    Status().Fechar();
    Msgs().MsgAvisar(
        "Impressão Comprovante",
        "Quando a nota é emitida em modo off-line é obrigatório a impressão de duas vias, uma para o "
        "consumidor e outra para o estabelecimento.");
    NotaFiscal& nota = VIVaNFe1.NotasFiscais().Items(0);
    TIde& ide = nota.NFe().Ide;
    if (ide.tpEmis != TpcnTipoEmissao::teOffLine) {
        ide.tpEmis = TpcnTipoEmissao::teOffLine;
        const TDataHoraISO agora =
            AgoraNaUF(VIVaNFe1.Configuracoes().WebServices().TimeZoneConf, UFCodigoParaSigla(ide.cUF));
        ide.dhCont = agora.DataHora;
        ide.dhContOffsetMinutos = agora.OffsetMinutos;
        ide.xJust = "ERRO ACESSO WEBSERVICE";
        nota.Assinar();
    }
    if (!GravarOffLine(ASerie, ANumero, nota.XMLOriginal())) throw EVIVaNFeException(kMsgOffLineNaoGravada);
    // Printing comes after the store: a failed copy is reprinted from the list.
    TVIVaNFeDANFEClass* danfe = VIVaNFe1.DANFE();
    try {
        if (danfe) danfe->ViaConsumidor = true;
        VIVaNFe1.NotasFiscais().Imprimir();
        if (danfe) danfe->ViaConsumidor = false;
        VIVaNFe1.NotasFiscais().Imprimir();
    } catch (const std::exception& e) {
        Msgs().MsgErro("Erro Impressão", std::string("Erro ao imprimir:\r\n") + e.what());
    }
    if (danfe) danfe->ViaConsumidor = true;
}

void TdtmNotaEletronica::ConsultarNFe(int& AStatus, std::string& AMotivo) {
    VIVaNFe1.Consultar("");
    AStatus = VIVaNFe1.WebServices().Consulta().cStat();
    AMotivo = VIVaNFe1.WebServices().Consulta().XMotivo();
}

// ---- issuing ----

void TdtmNotaEletronica::EnviarNFCe(int ASerie, int ANumero) {
    ConfigurarNFe();
    if (!ImpressoraNFCeSuportada()) throw std::runtime_error(kMsgImpressoraNFCeNaoSuportada);

    // An earlier attempt left its signed document: that one is settled
    // first, so that no second document is signed for the sale.
    const std::string previo = XMLPrevio(ASerie, ANumero);
    if (!previo.empty()) {
        VIVaNFe1.NotasFiscais().Clear();
        if (!VIVaNFe1.NotasFiscais().LoadFromString(previo))
            throw std::runtime_error("Não foi possível carregar o XML da Nota Eletrônica informada!");
        int status = 0;
        std::string motivo;
        bool consultada = false;
        try {
            ConsultarNFe(status, motivo);
            consultada = true;
        } catch (const std::exception&) {
            // An answer was read: the authority is reachable, and what it
            // said goes to the operator; the signed document stays.
            if (!VIVaNFe1.WebServices().Consulta().RetWS().empty()) throw;
        }
        if (!consultada) {
            ImprimirContingencia(ASerie, ANumero);
            Tef().ImprimirTEF();
            return;
        }
        if (TVIVaNFe::CstatConfirmada(status)) {
            GravarEmitida(status, motivo);
            ImprimirViaConsumidor();
            Tef().ImprimirTEF();
            return;
        }
        if (status != kNaoConsta) throw EVIVaNFeException(StatusMotivo(status, motivo));
    }

    PreencherNFe(ASerie, ANumero);
    NotaFiscal& nota = VIVaNFe1.NotasFiscais().Items(0);
    AssinarEValidar(nota);
    std::string erros;
    if (!VIVaNFe1.NotasFiscais().ValidarRegrasdeNegocios(erros)) throw EFilerError(erros);

    if (nota.NFe().Ide.tpEmis == TpcnTipoEmissao::teOffLine) {
        ImprimirContingencia(ASerie, ANumero);
        Tef().ImprimirTEF();
        return;
    }

    if (!GravarXMLPrevio(ASerie, ANumero, nota.NumID(), nota.XMLOriginal()))
        throw EDatabaseError("Não existe venda aberta para emitir!");

    const std::string lote = FormatDateTime("yyyymmddhhnnss", Agora());
    try {
        VIVaNFe1.Enviar(lote, false, true, false);
    } catch (const std::exception& e) {
        const std::string msg = e.what();
        if (FalhaDeConexao(e)) {
            ImprimirContingencia(ASerie, ANumero);
            Tef().ImprimirTEF();
            return;
        }
        if (Contem(MaiusculasPt(msg), "DUPLICIDADE") || Trim(msg).empty()) {
            // The authority holds a document of this number: stored only
            // when the query says it is authorised or denied.
            int status = 0;
            std::string motivo;
            ConsultarNFe(status, motivo);
            if (!TVIVaNFe::CstatConfirmada(status)) throw EVIVaNFeException(StatusMotivo(status, motivo));
            GravarEmitida(status, motivo);
            Tef().ImprimirTEF();
            return;
        }
        // A rejection read from the authority's answer: the document was
        // refused, so the sale goes back to having none and can be cancelled.
        if (VIVaNFe1.WebServices().Enviar().cStat() > 0) LimparXMLPrevio(ASerie, ANumero);
        throw;
    }
    const TNFeRecepcao& envio = VIVaNFe1.WebServices().Enviar();
    GravarEmitida(envio.cStat(), envio.xMotivo());
    ImprimirViaConsumidor();
    Tef().ImprimirTEF();
}

bool TdtmNotaEletronica::EnviarNFCeOffLine(int ASerie, int ANumero) {
    ConfigurarNFe();
    Status().MensagemStatus("", "Enviando nota emitida em modo off-line...");
    TAoSair fechar([this] {
        Status().Fechar();
        cdsNFe.Close();
    });

    const std::string prefixo = "Ocorreu o seguinte erro ao enviar a NFC-e: \r\n";
    auto gravarAutorizada = [&](int status, const std::string& motivo) {
        NotaFiscal& nota = VIVaNFe1.NotasFiscais().Items(0);
        const TNFe& nfe = nota.NFe();
        if (!ProtocoloDaNota(nota)) {
            Msgs().MsgErro("NFC-e OffLine", prefixo + kMsgProtocoloDeOutraNFe);
            return false;
        }
        return GravarAutorizacao(nfe.Ide.serie, nfe.Ide.nNF, nfe.procNFe.chNFe, nfe.procNFe.nProt,
                                 DataHoraLocal(nfe.procNFe), nota.XMLOriginal(), status, motivo);
    };
    // Stores the document as issued when the query says it is authorised
    // or denied; otherwise its answer is shown and the row stays "O".
    auto gravarConsultada = [&]() {
        int status = 0;
        std::string motivo;
        try {
            ConsultarNFe(status, motivo);
        } catch (const std::exception& e) {
            Msgs().MsgErro("NFC-e OffLine", prefixo + e.what());
            return false;
        }
        if (!TVIVaNFe::CstatConfirmada(status)) {
            Msgs().MsgErro("NFC-e OffLine", prefixo + StatusMotivo(status, motivo));
            return false;
        }
        return gravarAutorizada(status, motivo);
    };

    try {
        cdsNFe.Close();
        cdsNFe.ParamByName("SERIE") = ASerie;
        cdsNFe.ParamByName("NUMERO") = ANumero;
        cdsNFe.Open();
        if (cdsNFe.IsEmpty())
            throw EDatabaseError("Nota fiscal série: " + Int64ComZeros(ASerie, 3) +
                                 " número: " + Int64ComZeros(ANumero, 9) + " não encontrada!");
        VIVaNFe1.NotasFiscais().Clear();
        if (!VIVaNFe1.NotasFiscais().LoadFromString(cdsNFe.FieldByName("XML").AsString()))
            throw std::runtime_error("Não foi possível carregar o XML da Nota Eletrônica informada!");
        VIVaNFe1.Enviar(FormatDateTime("yyyymmddhhnnss", Agora()), false, true, false);
        const TNFeRecepcao& envio = VIVaNFe1.WebServices().Enviar();
        if (!TVIVaNFe::CstatConfirmada(envio.cStat()))
            throw EVIVaNFeException(StatusMotivo(envio.cStat(), envio.xMotivo()));
        return gravarAutorizada(envio.cStat(), envio.xMotivo());
    } catch (const std::exception& e) {
        const int status = VIVaNFe1.WebServices().Enviar().cStat();
        const std::string motivo = VIVaNFe1.WebServices().Enviar().xMotivo();
        if (status == 204 && VIVaNFe1.NotasFiscais().Count() > 0) return gravarConsultada();
        if (status == 539 && VIVaNFe1.NotasFiscais().Count() > 0) {
            // The authority holds this number under normal emission: the
            // document goes back to it whole (no contingency time nor
            // reason) and is signed again, which gives the very document
            // the protocol covers.
            NotaFiscal& nota = VIVaNFe1.NotasFiscais().Items(0);
            TIde& ide = nota.NFe().Ide;
            ide.tpEmis = TpcnTipoEmissao::teNormal;
            ide.dhCont = TDateTime();
            ide.dhContOffsetMinutos.reset();
            ide.xJust.clear();
            try {
                nota.Assinar();
            } catch (const std::exception& e2) {
                Msgs().MsgErro("NFC-e OffLine", prefixo + e2.what());
                return false;
            }
            return gravarConsultada();
        }
        if (status <= 0)
            Msgs().MsgErro("NFC-e OffLine", prefixo + e.what());
        else
            Msgs().MsgErro("NFC-e OffLine", prefixo + StatusMotivo(status, motivo));
        return false;
    }
}

// ---- open documents ----

bool TdtmNotaEletronica::DocumentoEmAberto(int ASerie, int ANumero) {
    return CFeRetido(ASerie, ANumero) || !XMLPrevio(ASerie, ANumero).empty();
}

TAcertoDocumento TdtmNotaEletronica::AcertarDocumentoEmAberto(int ASerie, int ANumero) {
    if (const auto retido = CFeRetido(ASerie, ANumero))
        return GravarCFeRetido(*retido) ? TAcertoDocumento::adEmitido
                                        : TAcertoDocumento::adAguardandoGravacao;
    const std::string previo = XMLPrevio(ASerie, ANumero);
    if (previo.empty()) return TAcertoDocumento::adDesconhecido;
    int status = 0;
    std::string motivo;
    try {
        ConfigurarNFe();
        VIVaNFe1.NotasFiscais().Clear();
        if (!VIVaNFe1.NotasFiscais().LoadFromString(previo)) return TAcertoDocumento::adInacessivel;
        ConsultarNFe(status, motivo);
    } catch (const std::exception&) {
        return TAcertoDocumento::adInacessivel;
    }
    if (TVIVaNFe::CstatConfirmada(status)) {
        try {
            GravarEmitida(status, motivo);
        } catch (const std::exception&) {
            return TAcertoDocumento::adInacessivel;
        }
        ImprimirViaConsumidor();
        return TAcertoDocumento::adEmitido;
    }
    if (status != kNaoConsta) return TAcertoDocumento::adInacessivel;
    LimparXMLPrevio(ASerie, ANumero);
    return TAcertoDocumento::adDesconhecido;
}

// ---- service status ----

void TdtmNotaEletronica::ConsultarStatus() {
    ConfigurarNFe();
    TNFeStatusServico& s = VIVaNFe1.WebServices().StatusServico();
    // An answer other than 107 is shown below; transport failures raise.
    s.Executar();
    Status().Fechar();
    const int c = s.cStat();
    if (c == 107) {
        Msgs().MsgInformar("Status Webservice",
                           Trim("Código:" + std::to_string(c) + "\rMensagem: " + s.xMotivo() +
                                "\rTempo médio: " + std::to_string(s.TMed()) + " segundo(s)"));
    } else if (c == 108 || c == 109) {
        Msgs().MsgErro("Status Webservice",
                       Trim("Código:" + std::to_string(c) + "\rMotivo: " + s.xMotivo() + "\r" + s.xObs()));
    } else if (c <= 0) {
        Msgs().MsgAvisar("Status Webservice",
                         "Webservice indisponível e retorno em branco, tente novamente!");
    } else {
        Msgs().MsgAvisar("Status Webservice", Trim("Webservice indisponível:\rCódigo:" + std::to_string(c) +
                                                   "\rMotivo: " + s.xMotivo() + "\r" + s.xObs()));
    }
}

}  // namespace pdv
