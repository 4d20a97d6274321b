/*
 * Runs the terminal's configuration form: the configuration row, its pick lists and the rules for
 * which tabs and editors are available. Changes to the row reach an observer, which refreshes the
 * certificate details and calls AoMudar so that the view can read those rules again. Printer list,
 * serial port search and SSL component are optional services, and the code goes on without them.
 * Saving checks the TEF type first and then hands over to the common save step.
 */
#include "app/core/cadastros/controle_empresa_configuracao.h"

#include "app/core/aplicacao/form_basico.h"
#include "app/core/dados/datamodule_buscas.h"
#include "app/core/fiscal/ajustes_nota_eletronica.h"
#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/viva_validador.h"
#include "platform/data_hora.h"
#include "platform/texto.h"
#include "printing/pos_printer_tipos.h"
#include "tef/tefd_tipos.h"

namespace pdv {

namespace {

// Pick lists built from the enum's own name table need no second list kept in step with it.
template <class E>
std::vector<std::string> NomesDe() {
    std::vector<std::string> r;
    for (std::string_view n : NomesEnumerado<E>::nomes) r.emplace_back(n);
    return r;
}

}  // namespace

const std::vector<int>& TControleEmpresaConfiguracao::Velocidades() {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<int> v = {9600, 115200};
    return v;
}

TControleEmpresaConfiguracao::TControleEmpresaConfiguracao(TServicos servicos, TConfigIni& config)
    : servicos_(std::move(servicos)), config_(config) {
    cdsUF.SetProvider(dtmBuscas->dspUF);
    cdsUF.ReadOnly = true;
    cdsUF.Open();
    cdsAmbiente.AddFieldDef("ID", TFieldType::ftString, 1);
    cdsAmbiente.AddFieldDef("DESCRICAO", TFieldType::ftString, 20);
    cdsAmbiente.CreateDataSet();
    // The one-letter IDs are the values WS_TIPO_AMBIENTE stores; NovoRegistro presets "P".
    for (auto [id, descricao] : {std::pair{"P", "Produção"}, std::pair{"H", "Homologação"}}) {
        cdsAmbiente.Append();
        cdsAmbiente.FieldByName("ID").SetAsString(id);
        cdsAmbiente.FieldByName("DESCRICAO").SetAsString(descricao);
        cdsAmbiente.Post();
    }
    // Appending leaves the cursor on the last row, so it is moved back to the first.
    cdsAmbiente.First();

    cdsConfiguracao.SetProvider(dtmConnection->dspConfiguracao);
    cdsConfiguracao.OnPostError = TratarPostError;
    cdsConfiguracao.OnReconcileError = TratarReconciliarErros;
    cdsConfiguracao.OnNewRecord = [this](TDataSet& ds) { NovoRegistro(ds); };
    cdsConfiguracao.BeforePost = [this](TDataSet& ds) {
        VerificarCamposObrigatorios(ds, [this](TField& f) {
            // Tested at the time of the post: calling an empty std::function would throw
            // bad_function_call in place of the field error.
            if (Focar) Focar(f);
        });
    };
    observador_ = cdsConfiguracao.AddObserver([this](const TNotificacao& n) {
        if (n.Evento == TEventoDados::CampoAlterado && n.Campo) {
            const std::string& nome = n.Campo->FieldName;
            // The details are refreshed before Mudou, so a view that redraws in AoMudar already
            // reads the new ones.
            if (IgualSemCaixa(nome, "CERTIFICADO_NUMERO")) AtualizarCertificado();
            if (ValueIn(nome, {"CERTIFICADO_NUMERO", "TIPO_APLICATIVO", "IMPRESSORA"})) Mudou();
        } else if (n.Evento == TEventoDados::Reiniciado || n.Evento == TEventoDados::LinhaAlterada) {
            Mudou();
        }
    });
    cdsConfiguracao.Open();
    // Appending fires OnNewRecord, which fills the defaults, so that handler has to be attached
    // before this point.
    if (cdsConfiguracao.IsEmpty()) cdsConfiguracao.Append();

    Impressoras.emplace_back(kImpressoraESCPOS);
    const std::vector<std::string> filas =
        servicos_.Impressoras ? servicos_.Impressoras() : std::vector<std::string>{};
    Impressoras.insert(Impressoras.end(), filas.begin(), filas.end());
    ModelosImpressora = NomesDe<TVIVaPosPrinterModelo>();
    PaginasCodigo = NomesDe<TVIVaPosPaginaCodigo>();
    ModelosSAT = DividirLinhas(GetModelosSATSuportados());
    if (servicos_.AcharPortasSeriais) servicos_.AcharPortasSeriais(Portas, 64);
    // The printer names also close the port list, so IMP_PORTA can be set to a printer as well as
    // to a serial port.
    Portas.insert(Portas.end(), filas.begin(), filas.end());
    ModelosTEF = NomesDe<TVIVaTEFDTipo>();
}

// The observer's callback captures this, so it has to be removed before the object goes away.
TControleEmpresaConfiguracao::~TControleEmpresaConfiguracao() { cdsConfiguracao.RemoveObserver(observador_); }

// Fills a row that is still being inserted: the operator can change each default, and nothing is
// stored before the post. The register number comes from the local configuration, not from a
// constant.
void TControleEmpresaConfiguracao::NovoRegistro(TDataSet& ds) {
    const std::pair<const char*, TValor> padroes[] = {
        {"NUMERO_CAIXA", config_.Caixa().NumeroCaixa()},
        {"NFCE_ULTIMO_NUMERO", 0},
        {"TIPO_APLICATIVO", "NFCE"},
        {"WS_TIPO_AMBIENTE", "P"},
        {"SMTP_SSL", "N"},
        {"SMTP_TLS", "N"},
        {"SAT_VERSAO_XML", "0.06"},
        {"SAT_COD_ATIVACAO", ""},
        {"SAT_GRAVAR_LOG", "S"},
        {"SAT_SH_CNPJ", ""},
        {"SAT_SH_ASSINATURA", ""},
        {"IMPRESSORA_FORMATO", 0},
        {"IMP_MODELO", ""},
        {"IMP_PORTA", "COM1"},
        {"IMP_VELOCIDADE", 9600},
        {"IMP_UMA_LINHA", "S"},
        {"IMP_IGNORA_FORMATACAO", "S"},
        {"IMP_PAGINA_CODIGO", "pc1252"},
        {"WS_TIMEOUT", 20000},
        // The same value as the two waits below, as the terminals have it.
        {"WS_TENTATIVAS", 5000},
        {"WS_INTERVALO_TENTATIVAS", 5000},
        {"WS_TEMPO_CONS_RET", 5000},
        {"WS_AJUSTA_CONS_RET", "S"},
    };
    for (const auto& [campo, valor] : padroes) ds.FieldByName(campo).SetValue(valor);
}

void TControleEmpresaConfiguracao::Mudou() {
    if (AoMudar) AoMudar();
}

// The comparison is exact apart from outer blanks: "SAT" shows this tab and "NFCE" the other,
// while "sat" or an empty value shows neither.
bool TControleEmpresaConfiguracao::AbaSATVisivel() const {
    return Trim(cdsConfiguracao.FieldByName("TIPO_APLICATIVO").AsString()) == "SAT";
}

bool TControleEmpresaConfiguracao::AbaNFCeVisivel() const {
    return Trim(cdsConfiguracao.FieldByName("TIPO_APLICATIVO").AsString()) == "NFCE";
}

bool TControleEmpresaConfiguracao::EditoresESCPOSHabilitados() const {
    return ImpressoraESCPOS(cdsConfiguracao.FieldByName("IMPRESSORA").AsString());
}

void TControleEmpresaConfiguracao::ProcurarCertificado() {
    // The row enters edit mode before the choice, so it stays there even when no certificate is
    // picked; ProcurarLogo starts editing only once a file was chosen.
    if (cdsConfiguracao.State() == TDataSetState::dsBrowse) cdsConfiguracao.Edit();
    if (!servicos_.SSL) return;
    const std::string serie = servicos_.SSL->SelecionarCertificado();
    // Setting the field is enough: the observer sees the change and loads the certificate's
    // details.
    if (!serie.empty()) cdsConfiguracao.FieldByName("CERTIFICADO_NUMERO").SetAsString(serie);
}

void TControleEmpresaConfiguracao::AtualizarCertificado() {
    // Emptied first, so the details of the previous certificate cannot remain beside a new number
    // when one of the exits below is taken.
    CertificadoValidade.clear();
    CertificadoTitular.clear();
    CertificadoCNPJ.clear();
    const std::string numero = Trim(cdsConfiguracao.FieldByName("CERTIFICADO_NUMERO").AsString());
    if (numero.empty() || !servicos_.SSL) return;
    // The component keeps the number, also when the form is cancelled.
    servicos_.SSL->SetNumeroSerie(numero);
    try {
        // All three values are read into locals before any is shown; if reading the CNPJ throws,
        // the date and holder do not appear alone.
        const std::string validade = FormatDateTime("dd/mm/yyyy", servicos_.SSL->CertDataVenc());
        const std::string titular = servicos_.SSL->CertSubjectName();
        const std::string cnpj = FormatarCNPJTexto(servicos_.SSL->CertCNPJ());
        CertificadoValidade = validade;
        CertificadoTitular = titular;
        CertificadoCNPJ = cnpj;
    } catch (const std::exception&) {
        // A number the store does not hold: the boxes stay empty, silently.
    }
}

void TControleEmpresaConfiguracao::ProcurarLogo() {
    if (!EscolherArquivo) return;
    const std::optional<std::string> arquivo = EscolherArquivo("Procurar imagem", "Arquivo de imagem|*.jpg");
    if (!arquivo || arquivo->empty()) return;
    if (cdsConfiguracao.State() == TDataSetState::dsBrowse) cdsConfiguracao.Edit();
    cdsConfiguracao.FieldByName("LOGOMARCA").SetAsString(*arquivo);
}

void TControleEmpresaConfiguracao::Mostrar() {
    // Loading an existing row does not fill the certificate boxes through the observer, so it is
    // done here when the form appears.
    AtualizarCertificado();
    Mudou();
}

void TControleEmpresaConfiguracao::VerificarTEF() {
    const std::string tipo = cdsConfiguracao.FieldByName("TEF_TIPO").AsString();
    for (const std::string& nome : ModelosTEF)
        if (IgualSemCaixa(nome, tipo)) return;
    // The tab is brought up before the exception leaves, so the operator has the field in view
    // when the error is reported.
    if (MostrarAbaTEF) MostrarAbaTEF();
    throw EDatabaseError(
        "Tipo de TEF configurado não é reconhecido como válido, escolha algum da lista de TEF disponíveis!");
}

TResultadoModal TControleEmpresaConfiguracao::Salvar(TControleCadastro& cadastro) {
    // Its exception passes straight to the caller, since the try in Ok covers only the post; the
    // row is then not posted and stays as it was.
    VerificarTEF();
    return cadastro.Ok();
}

}  // namespace pdv
