// The program's entry: the configuration object and the database client
// library first, then the windowing application, the process-wide data
// modules in their fixed order and the main window.
//
//   pdv [--app-dir <folder>]     (or PDV_APP_DIR: the program's folder)
#include <QApplication>
#include <QMessageBox>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/core/aplicacao/config_ini.h"
#include "app/core/aplicacao/inicializacao.h"
#include "app/core/dados/conexao.h"
#include "app/core/dados/datamodule_buscas.h"
#include "app/core/dados/datamodule_conexao.h"
#include "app/core/fiscal/controle_nfe_manutencao.h"
#include "app/core/fiscal/nota_eletronica.h"
#include "app/core/fiscal/nota_eletronica_venda.h"
#include "app/core/tef/datamodule_tef.h"
#include "app/core/tef/mfe_pagamento.h"
#include "app/core/venda/exportacao_brivo.h"
#include "app/core/venda/trabalhos_estoque.h"
#include "app/sat_componentes/sat_componentes.h"
#include "app/ui/busca_retaguarda.h"
#include "app/ui/certificado_selecao.h"
#include "app/ui/mensagens_qt.h"
#include "app/ui/mensagens_thread_qt.h"
#include "app/ui/mfe_dialogos_pos_qt.h"
#include "app/ui/nfe_mensagem_status.h"
#include "app/ui/principal.h"
#include "app/ui/tef_aguardar.h"
#include "app/ui/tef_obtercampo.h"
#include "app/ui/venda_pagamento.h"
#include "platform/arquivos.h"
#include "platform/log.h"

namespace {

// Without the TEF data module (its creation failed) issuing still sends the
// MF-e payments' fiscal answers.
struct TTefNotaEletronicaMFe : pdv::TTefNotaEletronicaNulo {
    pdv::TMFePagamentos* MFe = nullptr;
    void MFE_EnviarRespostaFiscalCupom(int serie, int numero) override {
        if (MFe) MFe->MFE_EnviarRespostaFiscalCupom(serie, numero);
    }
};

bool HaTela() {
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* s = std::getenv(v);
        if (s && *s) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pdv;
    const auto inicio = std::chrono::steady_clock::now();

    InicializarPathApp(argc, argv);
    ConfigIni();
    IniciarBibliotecaMySQL();

    // Without a screen there is no application to make (Qt would abort):
    // the start-up still tells a failed connection on standard error.
    std::unique_ptr<QApplication> app;
    if (HaTela()) app = std::make_unique<QApplication>(argc, argv);
    const bool caixas =
        app && QGuiApplication::platformName() != "offscreen" && QGuiApplication::platformName() != "minimal";
    TMensagensQt mensagensQt;
    TMensagemStatusQt statusQt;
    TTEFAguardarQt tefAguardarQt;
    TTEFDialogosQt tefDialogosQt;
    if (caixas) {
        DefinirMensagens(&mensagensQt);
        DefinirMensagemStatus(&statusQt);
        DefinirTEFAguardar(&tefAguardarQt);
    }

    std::unique_ptr<TdtmConnection> conexao;
    std::unique_ptr<TdtmTef> tef;
    std::unique_ptr<TdtmBuscas> buscas;
    // The SAT components outlive the fiscal module that drives them.
    std::unique_ptr<TSATComponentes> sat;
    std::unique_ptr<TdtmNotaEletronica> nota;
    const std::vector<TEtapaInicializacao> etapas = {
        {"dtmConnection", [&] { conexao = std::make_unique<TdtmConnection>(ConfigIni()); }, true},
        {"dtmTef",
         [&] {
             tef = std::make_unique<TdtmTef>(conexao->ADConexaoBD, ConfigIni());
             if (caixas) tef->DefinirDialogos(&tefDialogosQt);
             if (app) tef->ProcessarMensagens = [] { QCoreApplication::processEvents(); };
         },
         false},
        {"dtmBuscas", [&] { buscas = std::make_unique<TdtmBuscas>(*conexao); }, false},
        // The module stays when its set-up raises (no company or terminal
        // row yet): the message is shown and the forms that mend it open.
        {"dtmNotaEletronica",
         [&] {
             nota = std::make_unique<TdtmNotaEletronica>(conexao->Vendas, ConfigIni());
             TdtmNotaEletronica& n = *nota;
             sat = std::make_unique<TSATComponentes>([&n] { return n.VIVaSAT1GetcodigoDeAtivacao(); },
                                                     [&n] { return n.VIVaSAT1GetsignAC(); });
             nota->DefinirSAT(sat.get());
             if (tef) {
                 nota->DefinirTef(tef.get());
                 tef->ImprimirGerencial = [&n](const std::vector<std::string>& linhas) {
                     n.ImprimirGerencial(linhas);
                 };
             }
             // An NFC-e of a company in Ceará goes through the same Integrador.
             nota->DefinirIntegrador(&sat->VIVaIntegrador1);
             nota->ConfigurarAplicativo();
         },
         false},
    };
    if (const auto fatal = CriarModulos(etapas)) {
        std::cerr << *fatal << std::endl;
        if (caixas) QMessageBox::critical(nullptr, "Erro", QString::fromStdString(*fatal));
        return 1;
    }
    if (!app) {
        std::cerr << "pdv: não há tela para a janela principal (defina DISPLAY)." << std::endl;
        return 1;
    }

    // The sale screen sets the terminal up again through the fiscal module.
    std::unique_ptr<TFiscalVendaNotaEletronica> fiscalVenda;
    // The wizard issues through the fiscal module and exports into the
    // back-office tables, whose stock jobs the connection module starts.
    std::unique_ptr<TFiscalPagamentoNotaEletronica> fiscalPagamento;
    TTefPagamentoNulo semTef;
    ITefPagamento& tefPagamento = tef ? static_cast<ITefPagamento&>(*tef) : semTef;
    if (tef) ModulosVenda().Tef = tef.get();
    // The MF-e card flows and their fiscal answers, through the SAT side's
    // Integrador.
    std::unique_ptr<TMFeDialogosPOSQt> dialogosPOS;
    std::unique_ptr<TMFePagamentos> mfePagamento;
    TTefNotaEletronicaMFe semTefNota;
    std::unique_ptr<TExportacaoBrivo> exportacao;
    std::unique_ptr<TPagamentoVendaAssistente> pagamento;
    if (nota) {
        fiscalVenda = std::make_unique<TFiscalVendaNotaEletronica>(*nota);
        ModulosVenda().Fiscal = fiscalVenda.get();
        fiscalPagamento = std::make_unique<TFiscalPagamentoNotaEletronica>(*nota);
        dialogosPOS = std::make_unique<TMFeDialogosPOSQt>(conexao->ADConexaoBD);
        TdtmNotaEletronica& n = *nota;
        mfePagamento = std::make_unique<TMFePagamentos>(
            conexao->ADConexaoBD, sat->VIVaIntegrador1, Mensagens(), *dialogosPOS, tefPagamento, [&n] {
                return TContextoMFe{n.ChaveAcessoValidador(), n.CNPJEstabelecimento(),
                                    ConfigIni().Caixa().NumeroCaixa(), n.UsaIntegradorCE()};
            });
        mfePagamento->ImpressaoFiscalMFe = [&n, s = sat.get()] {
            return s->ImpressaoFiscalMFe(n.VIVaPosPrinter1);
        };
        mfePagamento->NovoGUID = [] { return TdtmNotaEletronica::GetGUID(); };
        if (tef) {
            TMFePagamentos& m = *mfePagamento;
            tef->EnviarRespostaFiscalCupom = [&m](int serie, int numero) {
                m.MFE_EnviarRespostaFiscalCupom(serie, numero);
            };
            m.UltimaRespostaTEF = [t = tef.get()]() -> const TVIVaTEFDResp* {
                TVIVaTEFDRespostasPendentes& p = t->VIVaTEFD1.RespostasPendentes();
                return p.Empty() ? nullptr : &p[p.Count() - 1];
            };
        } else {
            semTefNota.MFe = mfePagamento.get();
            nota->DefinirTef(&semTefNota);
        }
        exportacao = std::make_unique<TExportacaoBrivo>(*conexao, Mensagens(), *conexao);
        // "Lançar no Brivo" of the issued-document list.
        DefinirRelancamento([&exportacao, &nota](int serie, int numero) {
            exportacao->RelancarVenda(serie, numero, nota->TipoAplicativo());
        });
        pagamento = std::make_unique<TPagamentoVendaAssistente>(TServicosPagamento{
            *fiscalPagamento, tefPagamento, *mfePagamento, *exportacao,
            [] { return TfrmPessoaBusca::ShowBusca(QApplication::activeWindow(), false); }, conexao.get()});
        ModulosVenda().Pagamento = pagamento.get();
        // An authorised CF-e that the database refused before the program
        // stopped is stored now, and its sale exported as the wizard would.
        for (const auto& [serie, numero] : nota->GravarCFePendentes()) {
            try {
                exportacao->RelancarVenda(serie, numero, nota->TipoAplicativo());
            } catch (const std::exception& e) {
                Mensagens().MsgErro("Erro", e.what());
            }
        }
    }
    InstalarSelecaoCertificado();
    TfrmPrincipal frmPrincipal(nota ? nota->TipoAplicativo() : TTipoAplicativo::tpaNFce);
    TMensagensQt::DefinirJanelaPrincipal(&frmPrincipal);
    frmPrincipal.Controle().IsExisteNFCePendenteEnvio = [&] {
        return nota && nota->IsExisteNFCePendenteEnvio();
    };
    frmPrincipal.AposExibir = [inicio] {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio)
                .count();
        GravarLog("Janela principal exibida " + std::to_string(ms) + " ms após o início.");
    };
    // The stock jobs' warnings come from their threads to the main window.
    if (caixas)
        conexao->AvisosTrabalhos = std::make_shared<TMensagensThreadQt>(std::make_shared<TMensagensQt>());
    frmPrincipal.show();
    const int r = app->exec();
    // Jobs still running show nothing more; the program does not wait for them.
    EncerrarTrabalhosEstoque();
    TfrmNfeMensagemStatus::Fechar();
    TfrmTEFAguardar::FecharAguardar();
    DefinirTEFAguardar(nullptr);
    DefinirRelancamento({});
    DefinirMensagens(nullptr);
    DefinirMensagemStatus(nullptr);
    return r;
}
