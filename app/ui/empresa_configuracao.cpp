/*
 * Builds the terminal configuration form tab by tab, with editors bound through Vinculos to the
 * controller's configuration row. Small lambdas create, name, bind and lay out each kind of
 * editor. The controller gets its system services at construction and calls back through functions
 * that are set once the widgets exist. AplicarRegras copies the controller's rules and certificate
 * data to the widgets, at the end of construction and again whenever the controller reports a
 * change. Showing the form calls Mostrar, and accepting it runs VerificarTEF before the base
 * form's accept.
 */
#include "app/ui/empresa_configuracao.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/core/fiscal/nota_eletronica.h"
#include "printing/spooler.h"

namespace pdv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A Windows-style filter ("Arquivo de imagem|*.jpg") as a Qt file dialog's.
QString FiltroQt(const std::string& filtro) {
    // "Arquivo de imagem|*.jpg" becomes "Arquivo de imagem (*.jpg)". Text without a bar passes
    // unchanged, and parts after the second are dropped.
    const QStringList partes = Q(filtro).split('|');
    return partes.size() < 2 ? Q(filtro) : partes[0] + " (" + partes[1] + ")";
}

}  // namespace

// Gathers what the controller needs from the system. Without the fiscal module, SSL and the serial
// port search keep the defaults of TServicos; the printer list is set either way.
TControleEmpresaConfiguracao::TServicos TfrmEmpresaConfiguracao::ServicosDoSistema() {
    TControleEmpresaConfiguracao::TServicos s;
    if (dtmNotaEletronica) {
        s.SSL = &dtmNotaEletronica->VIVaNFe1.SSL();
        s.AcharPortasSeriais = [](std::vector<std::string>& portas, int maximo) {
            // Tested again because this function runs later than the test above, when the module
            // may be gone; portas is then left as it came.
            if (dtmNotaEletronica)
                dtmNotaEletronica->VIVaPosPrinter1.Device().AcharPortasSeriais(portas, maximo);
        };
    }
    s.Impressoras = [] {
        // A std::exception from the spooler becomes an empty list, so the caller simply sees no
        // printers.
        try {
            return SpoolerCups()->Impressoras();
        } catch (const std::exception&) {
            return std::vector<std::string>{};
        }
    };
    return s;
}

// The controller's base is built first, from the moved services, because TfrmBasicoCadastro is
// handed a dataset that lives inside it.
TfrmEmpresaConfiguracao::TfrmEmpresaConfiguracao(QWidget* owner, IMensagens& mensagens,
                                                 TControleEmpresaConfiguracao::TServicos servicos)
    : TComControleConfiguracao(std::move(servicos)),
      TfrmBasicoCadastro(FControle.cdsConfiguracao, owner, mensagens) {
    setObjectName("frmEmpresaConfiguracao");
    setWindowTitle("Configuração do Caixa");
    RegistrarDataSet(FControle.cdsConfiguracao);
    RegistrarDataSet(FControle.cdsUF);
    TVinculoCampos& v = *Vinculos;

    // A maximo of 0 leaves QLineEdit's own length limit in place. With segredo the editor is
    // masked and added to edtSegredos; the mask affects the display only, and text() still returns
    // what was typed.
    auto texto = [&](QFormLayout* f, QWidget* pai, const char* rotulo, const std::string& campo,
                     int maximo = 0, bool segredo = false) {
        auto* e = new QLineEdit(pai);
        e->setObjectName(Q("edt" + campo));
        if (maximo > 0) e->setMaxLength(maximo);
        if (segredo) {
            e->setEchoMode(QLineEdit::Password);
            edtSegredos.push_back(e);
        }
        v.Texto(e, campo);
        f->addRow(rotulo, e);
        return e;
    };
    // With editavel the user can type text that is not in itens, as the TEF model and the printer
    // port allow.
    auto escolha = [&](QFormLayout* f, QWidget* pai, const char* rotulo, const std::string& campo,
                       const std::vector<std::string>& itens, bool editavel = false) {
        auto* c = new QComboBox(pai);
        c->setObjectName(Q("cbx" + campo));
        c->setEditable(editavel);
        v.Escolha(c, campo, itens);
        f->addRow(rotulo, c);
        return c;
    };
    auto marcador = [&](QFormLayout* f, QWidget* pai, const char* rotulo, const std::string& campo) {
        auto* m = new QCheckBox(rotulo, pai);
        m->setObjectName(Q("chk" + campo));
        v.Marcador(m, campo);
        f->addRow(m);
        return m;
    };
    // Tabs appear in the order of these calls, after the page the base form already has.
    auto aba = [&](const char* titulo) {
        auto* w = new QWidget(pgcCadastro);
        pgcCadastro->addTab(w, titulo);
        return w;
    };
    // The button pointer goes by reference so that the new button ends up in the form's member,
    // which the click connections at the end of the constructor use.
    auto comBotao = [](QWidget* pai, QLineEdit* e, QPushButton*& b, const char* nome) {
        return ComBotao(pai, e, b, "procurar...", nome);
    };

    // Geral.
    tabGeral = tabCadastro;
    // The base form's own page is reused as the first tab, so only the other six are added below.
    pgcCadastro->setTabText(0, "Geral");
    auto* fGeral = new QFormLayout(tabGeral);
    auto* edtLogo = new QLineEdit(tabGeral);
    edtLogo->setObjectName("edtLOGOMARCA");
    v.Texto(edtLogo, "LOGOMARCA");
    fGeral->addRow("Logomarca", comBotao(tabGeral, edtLogo, btnLogo, "btnLogo"));
    texto(fGeral, tabGeral, "Email", "EMAIL");
    texto(fGeral, tabGeral, "Website", "WEBSITE");
    texto(fGeral, tabGeral, "Número do caixa", "NUMERO_CAIXA")->setEnabled(false);
    auto* grpTipo = new QGroupBox("Tipo de Aplicativo", tabGeral);
    auto* lTipo = new QHBoxLayout(grpTipo);
    auto* rbNFCe = new QRadioButton("NFC-e", grpTipo);
    auto* rbSAT = new QRadioButton("SAT", grpTipo);
    rbNFCe->setObjectName("rbNFCe");
    rbSAT->setObjectName("rbSAT");
    lTipo->addWidget(rbNFCe);
    lTipo->addWidget(rbSAT);
    // Both buttons map to the one field, each through the text paired with it.
    v.Opcoes("TIPO_APLICATIVO", {{rbNFCe, "NFCE"}, {rbSAT, "SAT"}});
    fGeral->addRow(grpTipo);

    // S@T/MF-e.
    tabSAT = aba("S@T/MF-e");
    auto* fSAT = new QFormLayout(tabSAT);
    cbxModeloSAT = escolha(fSAT, tabSAT, "Modelo de DLL", "SAT_MODELO", FControle.ModelosSAT);
    texto(fSAT, tabSAT, "Código de ativação do S@T", "SAT_COD_ATIVACAO", 0, true);
    texto(fSAT, tabSAT, "Código de vinculação cliente / software house", "SAT_SH_ASSINATURA", 344);
    texto(fSAT, tabSAT, "CNPJ da Software House", "SAT_SH_CNPJ", 14);
    marcador(fSAT, tabSAT, "Gravar arquivo de log de comandos", "SAT_GRAVAR_LOG");
    texto(fSAT, tabSAT, "Chave de Acesso Validador (MF-e)", "MFE_CHAVE_ACESSO", 0, true);

    // NFC-e.
    tabNFCe = aba("NFC-e");
    auto* fNFCe = new QFormLayout(tabNFCe);
    edtCertificado = new QLineEdit(tabNFCe);
    edtCertificado->setObjectName("edtCERTIFICADO_NUMERO");
    v.Texto(edtCertificado, "CERTIFICADO_NUMERO");
    fNFCe->addRow("Número do certificado *",
                  comBotao(tabNFCe, edtCertificado, btnCertificado, "btnCertificado"));
    // These three editors are not bound to fields: AplicarRegras fills them from the controller.
    // The loop goes over the addresses of the members so that each new editor is stored in the
    // member itself. NoFocus keeps the Tab key from stopping where nothing can be typed.
    for (QLineEdit** e : {&edtCertValidade, &edtCertTitular, &edtCertCNPJ}) {
        *e = new QLineEdit(tabNFCe);
        (*e)->setReadOnly(true);
        (*e)->setFocusPolicy(Qt::NoFocus);
    }
    edtCertValidade->setObjectName("edtCertValidade");
    edtCertTitular->setObjectName("edtCertTitular");
    edtCertCNPJ->setObjectName("edtCertCNPJ");
    fNFCe->addRow("Validade", edtCertValidade);
    fNFCe->addRow("Titular", edtCertTitular);
    fNFCe->addRow("CNPJ", edtCertCNPJ);
    texto(fNFCe, tabNFCe, "Senha", "CERTIFICADO_SENHA", 0, true);
    auto* cbxUF = new QComboBox(tabNFCe);
    cbxUF->setObjectName("cbxWS_UF_DESTINO");
    // ID_UF is both the key and the shown text, so the user sees the same code that the lookup
    // uses.
    v.Lookup(cbxUF, "WS_UF_DESTINO", FControle.cdsUF, "ID_UF", "ID_UF");
    fNFCe->addRow("UF destino *", cbxUF);
    auto* cbxAmbiente = new QComboBox(tabNFCe);
    cbxAmbiente->setObjectName("cbxWS_TIPO_AMBIENTE");
    v.Lookup(cbxAmbiente, "WS_TIPO_AMBIENTE", FControle.cdsAmbiente, "ID", "DESCRICAO");
    fNFCe->addRow("Ambiente", cbxAmbiente);
    texto(fNFCe, tabNFCe, "Id do token", "NFCE_TOKEN_ID", 6);
    texto(fNFCe, tabNFCe, "Número do token", "NFCE_TOKEN_NUMERO", 0, true);
    texto(fNFCe, tabNFCe, "Último número", "NFCE_ULTIMO_NUMERO", 6);

    // TEF.
    tabTEF = aba("TEF");
    auto* fTEF = new QFormLayout(tabTEF);
    cbxTEF = escolha(fTEF, tabTEF, "Modelo de TEF", "TEF_TIPO", FControle.ModelosTEF, true);
    auto* grpSitef = new QGroupBox("Configurações SITEF", tabTEF);
    auto* fSitef = new QFormLayout(grpSitef);
    texto(fSitef, grpSitef, "IP do Servidor TEF", "SITEF_IP", 50);
    texto(fSitef, grpSitef, "Número da Loja", "SITEF_LOJA", 8);
    texto(fSitef, grpSitef, "Número Lógico do Terminal", "SITEF_TERMINAL", 8);
    // Two characters hold the number alone: 12 fits, while COM12 would be cut short.
    texto(fSitef, grpSitef, "Porta do Pin-PAD (somente o número da porta COM)", "SITEF_PORTAPINPAD", 2);
    texto(fSitef, grpSitef, "Mensagem Pin-Pad (use | para separar linhas)", "SITEF_MSGPINPAD", 33);
    texto(fSitef, grpSitef, "Parâmetros adicionais (se houver necessidade)", "SITEF_PARAMETROS", 300);
    fTEF->addRow(grpSitef);

    // Impressão.
    tabImpressao = aba("Impressão");
    auto* fImp = new QFormLayout(tabImpressao);
    cbxImpressora = escolha(fImp, tabImpressao, "Impressora", "IMPRESSORA", FControle.Impressoras);
    cbxModelo = escolha(fImp, tabImpressao, "Impressora", "IMP_MODELO", FControle.ModelosImpressora);
    cbxPorta = escolha(fImp, tabImpressao, "Porta", "IMP_PORTA", FControle.Portas, true);
    // The choice editor takes strings, so the integer speeds are converted first, in the order the
    // controller gives them.
    std::vector<std::string> velocidades;
    for (int b : TControleEmpresaConfiguracao::Velocidades()) velocidades.push_back(std::to_string(b));
    cbxVelocidade = escolha(fImp, tabImpressao, "Velocidade", "IMP_VELOCIDADE", velocidades);
    cbxPagina = escolha(fImp, tabImpressao, "Página de cód. Caracteres", "IMP_PAGINA_CODIGO",
                        FControle.PaginasCodigo);
    chkUmaLinha = marcador(fImp, tabImpressao, "Imprimir em 1 linha somente cada item", "IMP_UMA_LINHA");
    auto* grpFmt = new QGroupBox("Formato de impressão", tabImpressao);
    // A plain QWidget pointer is enough here, since AplicarRegras only enables or disables the
    // group.
    grpFormato = grpFmt;
    auto* lFmt = new QHBoxLayout(grpFmt);
    auto* rbBobina = new QRadioButton("Bobina", grpFmt);
    auto* rbA4 = new QRadioButton("Papel A4", grpFmt);
    lFmt->addWidget(rbBobina);
    lFmt->addWidget(rbA4);
    // The field holds "0" for the roll and "1" for A4 sheets.
    v.Opcoes("IMPRESSORA_FORMATO", {{rbBobina, "0"}, {rbA4, "1"}});
    fImp->addRow(grpFmt);

    // E-mail.
    tabEmail = aba("E-mail");
    auto* fEmail = new QFormLayout(tabEmail);
    texto(fEmail, tabEmail, "Servidor SMTP", "SMTP_SERVIDOR");
    texto(fEmail, tabEmail, "Porta", "SMTP_PORTA", 5);
    texto(fEmail, tabEmail, "Usuário", "SMTP_USUARIO");
    texto(fEmail, tabEmail, "Senha", "SMTP_SENHA", 0, true);
    texto(fEmail, tabEmail, "Assunto da mensagem", "SMPT_ASSUNTO");
    texto(fEmail, tabEmail, "Corpo da mensagem", "SMTP_MENSAGEM");
    marcador(fEmail, tabEmail, "Requer uma conexão criptografada (SSL)", "SMTP_SSL");
    marcador(fEmail, tabEmail, "Requer conexão segura (TLS)", "SMTP_TLS");

    // Conexão.
    tabConexao = aba("Conexão");
    auto* lCon = new QVBoxLayout(tabConexao);
    auto* grpProxy = new QGroupBox("Proxy", tabConexao);
    auto* fProxy = new QFormLayout(grpProxy);
    texto(fProxy, grpProxy, "Host", "WS_PROXY_HOST");
    texto(fProxy, grpProxy, "Porta", "WS_PROXY_PORTA", 5);
    texto(fProxy, grpProxy, "Usuário", "WS_PROXY_USUARIO");
    texto(fProxy, grpProxy, "Senha", "WS_PROXY_SENHA", 0, true);
    lCon->addWidget(grpProxy);
    auto* grpCon = new QGroupBox("Configurações de conexão", tabConexao);
    auto* fCon = new QFormLayout(grpCon);
    texto(fCon, grpCon, "Timeout Conexão (milisegundos)", "WS_TIMEOUT");
    texto(fCon, grpCon, "Tentativas", "WS_TENTATIVAS");
    texto(fCon, grpCon, "Intervalo entre tentativas (milisegundos)", "WS_INTERVALO_TENTATIVAS");
    texto(fCon, grpCon, "Aguardar até retorno da consulta (milisegundos)", "WS_TEMPO_CONS_RET");
    marcador(fCon, grpCon, "Ajustar tempo de consulta do retorno com base no webervice",
             "WS_AJUSTA_CONS_RET");
    lCon->addWidget(grpCon);

    // The callbacks are set after all tabs are built because they reach Vinculos, the pages and
    // their editors.
    FControle.Focar = [this](const TField& f) { Vinculos->Focar(f); };
    FControle.AoMudar = [this] { AplicarRegras(); };
    FControle.MostrarAbaTEF = [this] {
        // The page comes to the front first, since a combo on a hidden page is not visible to take
        // the focus.
        pgcCadastro->setCurrentWidget(tabTEF);
        cbxTEF->setFocus(Qt::OtherFocusReason);
    };
    FControle.EscolherArquivo = [this](const std::string& titulo,
                                       const std::string& filtro) -> std::optional<std::string> {
        const QString f = QFileDialog::getOpenFileName(this, Q(titulo), {}, FiltroQt(filtro));
        // Qt reports a cancelled dialog as an empty name; the controller gets no value instead.
        if (f.isEmpty()) return std::nullopt;
        return f.toStdString();
    };
    connect(btnLogo, &QPushButton::clicked, this,
            [this] { Protegido([this] { FControle.ProcurarLogo(); }); });
    connect(btnCertificado, &QPushButton::clicked, this,
            [this] { Protegido([this] { FControle.ProcurarCertificado(); }); });
    // First pass over the rules, so that tabs and editors are in the right state before the form
    // is shown. Later passes come through AoMudar.
    AplicarRegras();
}

// indexOf gives -1 for a widget that is not a page, and the answer is then false without asking
// for its visibility.
bool TfrmEmpresaConfiguracao::AbaVisivel(QWidget* aba) const {
    const int i = pgcCadastro->indexOf(aba);
    return i >= 0 && pgcCadastro->isTabVisible(i);
}

// Sets each state outright instead of toggling it, so it can run any number of times. It needs the
// tabs and editors to exist already.
void TfrmEmpresaConfiguracao::AplicarRegras() {
    pgcCadastro->setTabVisible(pgcCadastro->indexOf(tabSAT), FControle.AbaSATVisivel());
    pgcCadastro->setTabVisible(pgcCadastro->indexOf(tabNFCe), FControle.AbaNFCeVisivel());
    // This flag splits the printing tab. When true, the model, port, speed, code page and one-line
    // editors are enabled and the paper format is disabled; when false, the reverse. The choice of
    // printer is not touched.
    const bool escpos = FControle.EditoresESCPOSHabilitados();
    // The casts give the braced list a single element type, which the loop needs to compile;
    // chkUmaLinha is already declared as a QWidget pointer.
    for (QWidget* w : {static_cast<QWidget*>(cbxModelo), static_cast<QWidget*>(cbxPorta),
                       static_cast<QWidget*>(cbxVelocidade), chkUmaLinha, static_cast<QWidget*>(cbxPagina)})
        w->setEnabled(escpos);
    grpFormato->setEnabled(!escpos);
    edtCertValidade->setText(Q(FControle.CertificadoValidade));
    edtCertTitular->setText(Q(FControle.CertificadoTitular));
    edtCertCNPJ->setText(Q(FControle.CertificadoCNPJ));
}

// Mostrar runs after the base's handling and on each show event, so hiding and showing the same
// form again calls it again.
void TfrmEmpresaConfiguracao::showEvent(QShowEvent* e) {
    TfrmBasicoCadastro::showEvent(e);
    Protegido([this] { FControle.Mostrar(); });
}

// The TEF check comes first: if it throws, the base accept is not reached and the form is not
// accepted.
void TfrmEmpresaConfiguracao::accept() {
    FControle.VerificarTEF();
    TfrmBasicoCadastro::accept();
}

}  // namespace pdv
