/*
 * Joins the card payment component to the program. The constructor sets the clients' files and the
 * component's handlers, and ConfigurarTEF then reads the terminal's settings and starts the chosen
 * client. ADM, CRT and the pending-transaction calls run with the windows closed to input while
 * the component calls back for messages, menus and printer commands. No fiscal printer is driven:
 * FEstadoSimuladoEcf stands for its state, which the handlers change and report. Voucher lines
 * gather in FViasTEF until ImprimirTEF prints them.
 */
#include "app/core/tef/datamodule_tef.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "app/core/aplicacao/form_basico.h"
#include "app/core/dados/datamodule_conexao.h"
#include "app/core/dados/query.h"
#include "app/core/fiscal/ajustes_nota_eletronica.h"
#include "app/core/tef/tef_aguardar.h"
#include "app/core/venda/numeracao_nfce.h"
#include "platform/ao_sair.h"
#include "platform/arquivos.h"
#include "platform/log.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "printing/proteger_texto.h"
#include "tef/tefd_banese.h"
#include "tef/tefd_clidtef.h"
#include "tef/tefd_programa.h"
#include "tef/tefd_ticketcar.h"
#include "tef/tefd_txt.h"
#include "tef/tefd_vespague.h"

namespace pdv {

// Set at the end of the constructor, and cleared by the destructor only if it still points to the
// object being destroyed.
TdtmTef* dtmTef = nullptr;

namespace {

using Msg = TVIVaTEFDOperacaoMensagem;
using Ecf = TVIVaTEFDOperacaoECF;

// How long a wait for the payment manager goes on before the message window
// offers Esc to interrupt it.
constexpr int64_t kEsperaAntesDoAviso = 3000;
constexpr const char* kMsgEspera = "Aguardando resposta do gerenciador padrão...";

// The request, response, status and temporary files and the program of a
// file-exchange client, in Windows form (the clients map them to paths here).
struct TArquivosCliente {
    // A pointer to the getter rather than to a client, so the table can be constant and is
    // resolved against the module's own component in DefinirArquivosClientes.
    TVIVaTEFDClass* (TVIVaTEFD::*cliente)() const;
    const char *temp, *req, *sts, *resp, *exe;
};

// The program path is used only for clients of the TVIVaTEFDClassTXT kind; the other branch in
// DefinirArquivosClientes leaves it unread, so a row for such a client can carry a null one.
const TArquivosCliente kArquivos[] = {
    {&TVIVaTEFD::TEFDial, "C:\\TEF_DIAL\\req\\intpos.tmp", "C:\\TEF_DIAL\\req\\intpos.001",
     "C:\\TEF_DIAL\\resp\\intpos.sts", "C:\\TEF_DIAL\\resp\\intpos.001", "C:\\TEF_DIAL\\tef_dial.exe"},
    {&TVIVaTEFD::TEFDisc, "C:\\TEF_Disc\\req\\intpos.tmp", "C:\\TEF_Disc\\req\\intpos.001",
     "C:\\TEF_Disc\\resp\\intpos.sts", "C:\\TEF_Disc\\resp\\intpos.001", "C:\\TEF_Disc\\tef_Disc.exe"},
    {&TVIVaTEFD::TEFHiper, "c:\\HiperTEF\\req\\IntPos.tmp", "C:\\HiperTEF\\req\\IntPos.001",
     "C:\\HiperTEF\\resp\\IntPos.sts", "C:\\HiperTEF\\resp\\IntPos.001", "C:\\HiperTEF\\HiperTEF.exe"},
    {&TVIVaTEFD::TEFGPU, "C:\\TEF_GPU\\req\\intpos.tmp", "C:\\TEF_GPU\\req\\intpos.001",
     "C:\\TEF_GPU\\resp\\intpos.sts", "C:\\TEF_GPU\\resp\\intpos.001", "C:\\TEF_GPU\\GPU.exe"},
    {&TVIVaTEFD::TEFAuttar, "C:\\Auttar_TefIP\\req\\intpos.tmp", "C:\\Auttar_TefIP\\req\\intpos.001",
     "C:\\Auttar_TefIP\\resp\\intpos.sts", "C:\\Auttar_TefIP\\resp\\intpos.001",
     "C:\\Program Files (x86)\\Auttar\\IntegradorTEF-IP.exe"},
    {&TVIVaTEFD::TEFGood, "C:\\good\\gettemp.dat", "C:\\good\\getreq.dat", "C:\\good\\getstat.dat",
     "C:\\good\\getresp.dat", "C:\\good\\GETGoodMed.exe"},
    {&TVIVaTEFD::TEFFoxWin, "C:\\FwTEF\\req\\intpos.tmp", "C:\\FwTEF\\req\\intpos.001",
     "C:\\FwTEF\\rsp\\intpos.sts", "C:\\FwTEF\\rsp\\intpos.001", "C:\\FwTEF\\bin\\FwTEF.exe"},
    {&TVIVaTEFD::TEFPetrocard, "C:\\CardTech\\req\\intpos.tmp", "C:\\CardTech\\req\\intpos.001",
     "C:\\CardTech\\resp\\intpos.sts", "C:\\CardTech\\resp\\intpos.001", "C:\\CardTech\\sac.exe"},
    {&TVIVaTEFD::TEFCrediShop, "C:\\tef_cshp\\req\\intpos.tmp", "C:\\tef_cshp\\req\\intpos.001",
     "C:\\tef_cshp\\resp\\intpos.sts", "C:\\tef_cshp\\resp\\intpos.001", "C:\\tef_cshp\\vpos_tef.exe"},
    {&TVIVaTEFD::TEFTicketCar, "C:\\TCS\\TX\\INTTCS.tmp", "C:\\TCS\\TX\\INTTCS.001",
     "C:\\TCS\\RX\\INTTCS.RET", "C:\\TCS\\RX\\INTTCS.001", "C:\\TCS\\tcs.exe"},
    {&TVIVaTEFD::TEFConvCard, "C:\\ger_convenio\\tx\\crtsol.tmp", "C:\\ger_convenio\\tx\\crtsol.001",
     "C:\\ger_convenio\\rx\\crtsol.ok", "C:\\ger_convenio\\rx\\crtsol.001", "C:\\ger_convcard\\convcard.exe"},
    {&TVIVaTEFD::TEFBanese, "C:\\bcard\\req\\pergunta.tmp", "C:\\bcard\\req\\pergunta.txt",
     "C:\\bcard\\resp\\status.txt", "C:\\bcard\\resp\\resposta.txt", nullptr},
};

// The regular-file test matters because a directory usually has the execute permission too and
// would pass the access check alone.
bool Executavel(const std::string& caminho) {
    struct stat st {};
    return !caminho.empty() && ::stat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(caminho.c_str(), X_OK) == 0;
}

// A handler's failure: written to the program's log, never raised into the
// component.
void RegistrarFalha(const char* evento, const char* erro) {
    GravarLog(std::string("TEF ") + evento + ": " + erro);
}

}  // namespace

// Sets the file names, then the handlers, then the state: an NFC-e found open makes the simulated
// printer start in tpsVenda. The handlers capture this, so the object must stay at its address for
// as long as the component can call them.
TdtmTef::TdtmTef(TConexao& conexao, TConfigIni& config) : FConexao(conexao), FConfig(config) {
    DefinirArquivosClientes();

    VIVaTEFD1.OnAguardaResp = [this](const std::string& a, int s, bool& i) { VIVaTEFD1AguardaResp(a, s, i); };
    VIVaTEFD1.OnExibeMsg = [this](Msg op, const std::string& m, TModalResult& r) {
        VIVaTEFD1ExibeMsg(op, m, r);
    };
    VIVaTEFD1.OnComandaECF = [this](Ecf op, TVIVaTEFDResp& resp, int& r) {
        VIVaTEFD1ComandaECF(op, resp, r);
    };
    VIVaTEFD1.OnComandaECFSubtotaliza = [this](const Currency& d, int& r) {
        VIVaTEFD1ComandaECFSubtotaliza(d, r);
    };
    VIVaTEFD1.OnComandaECFAbreVinculado = [this](const std::string& coo, const std::string& i,
                                                 const Currency& v,
                                                 int& r) { VIVaTEFD1ComandaECFAbreVinculado(coo, i, v, r); };
    VIVaTEFD1.OnComandaECFImprimeVia = [this](TVIVaTEFDTipoRelatorio t, int via,
                                              const std::vector<std::string>& l,
                                              int& r) { VIVaTEFD1ComandaECFImprimeVia(t, via, l, r); };
    VIVaTEFD1.OnInfoECF = [this](TVIVaTEFDInfoECF op, std::string& r) { VIVaTEFD1InfoECF(op, r); };
    VIVaTEFD1.ProcessarMensagens = [this] { Processar(); };
    VIVaTEFD1.OnBloqueiaMouseTeclado = [this](bool bloqueia, bool& tratado) {
        // Only records what the component asks. AtualizarBloqueio weighs it against the running
        // operations, so a request to unblock in the middle of one does not open the windows.
        FBloqueioPedido = bloqueia;
        AtualizarBloqueio();
        tratado = true;
    };
    VIVaTEFD1.OnLimpaTeclado = [](bool& tratado) {
        TEFAguardar().LimparTeclado();
        tratado = true;
    };
    VIVaTEFD1.OnRestauraFocoAplicacao = [](bool& tratado) {
        TEFAguardar().RestaurarFoco();
        tratado = true;
    };

    // The cast yields null if the client is of another class, and its handlers then stay unset
    // instead of being set on the wrong type.
    if (auto* sitef = dynamic_cast<TVIVaTEFDCliSiTef*>(VIVaTEFD1.TEFCliSiTef())) {
        sitef->OnExibeMenu = [this](const std::string& t, const std::vector<std::string>& o, int& i,
                                    bool& v) { VIVaTEFD1CliSiTefExibeMenu(t, o, i, v); };
        sitef->OnObtemCampo = [this](const std::string& t, int mn, int mx, int tc,
                                     TVIVaTEFDCliSiTefOperacaoCampo op, std::string& r, bool& d,
                                     bool& v) { VIVaTEFD1CliSiTefObtemCampo(t, mn, mx, tc, op, r, d, v); };
    }
    // The TCP client asks through the same two dialogs: its menu has no way
    // back, its fields no limits.
    if (auto* vsp = dynamic_cast<TVIVaTEFDVeSPague*>(VIVaTEFD1.TEFVeSPague())) {
        vsp->OnExibeMenu = [this](const std::string& t, const std::vector<std::string>& o,
                                  const std::vector<std::string>&, int& i) {
            // Going back ends in this local flag, so for this client it has the same effect as
            // cancelling: the item keeps the value it came with.
            bool voltar = false;
            VIVaTEFD1CliSiTefExibeMenu(t, o, i, voltar);
        };
        vsp->OnObtemCampo = [this](const std::string& t, const std::string&, char, std::string& r, bool& d) {
            bool voltar = false;
            d = false;
            VIVaTEFD1CliSiTefObtemCampo(t, 0, 0, 0, TVIVaTEFDCliSiTefOperacaoCampo::tcString, r, d, voltar);
        };
    }

    // The module exists before the fiscal one; the open sale is a plain read.
    if (TNumeracaoNFCe(FConexao, FConfig).IsNFCeAberta() > 0)
        FEstadoSimuladoEcf = TEstadoEcfSimulado::tpsVenda;
    // Comes last, so a constructor that raises on the way does not leave the global pointing to a
    // half-built object.
    dtmTef = this;
}

TdtmTef::~TdtmTef() {
    if (dtmTef == this) dtmTef = nullptr;
}

// Fills in the files by the kind of client: the text kind also gets its manager program, the
// program kind only the four files. A client of neither kind is passed over. The settings peculiar
// to single clients follow the table, so they win where both set the same value.
void TdtmTef::DefinirArquivosClientes() {
    for (const TArquivosCliente& a : kArquivos) {
        TVIVaTEFDClass* c = (VIVaTEFD1.*a.cliente)();
        if (auto* txt = dynamic_cast<TVIVaTEFDClassTXT*>(c)) {
            txt->SetArqTemp(a.temp);
            txt->SetArqReq(a.req);
            txt->SetArqSTS(a.sts);
            txt->SetArqResp(a.resp);
            txt->SetGPExeName(a.exe);
        } else if (auto* prog = dynamic_cast<TVIVaTEFDClassPrograma*>(c)) {
            prog->SetArqTemp(a.temp);
            prog->SetArqReq(a.req);
            prog->SetArqSTS(a.sts);
            prog->SetArqResp(a.resp);
        }
    }
    if (auto* tc = dynamic_cast<TVIVaTEFDTicketCar*>(VIVaTEFD1.TEFTicketCar())) {
        tc->SetGPExeName("C:\\TCS\\tcs.exe");
        tc->NumLoja = 0;
        tc->NumCaixa = 0;
        tc->AtualizaPrecos = false;
    }
    if (auto* b = dynamic_cast<TVIVaTEFDBanese*>(VIVaTEFD1.TEFBanese())) {
        b->SetArqRespBkp("C:\\bcard\\resposta.txt");
        b->SetArqRespMovBkp("C:\\bcard\\copiamovimento.txt");
    }
    if (auto* vsp = dynamic_cast<TVIVaTEFDVeSPague*>(VIVaTEFD1.TEFVeSPague())) {
        vsp->Porta = "60906";
        vsp->TemPendencias = false;
        vsp->TransacaoCRT = "Cartao Vender";
        vsp->TransacaoCHQ = "Cheque Consultar";
        vsp->TransacaoCNC = "Administracao Cancelar";
        vsp->TransacaoReImpressao = "Administracao Reimprimir";
        vsp->TransacaoPendente = "Administracao Pendente";
    }
    if (auto* d = dynamic_cast<TVIVaTEFDCliDTEF*>(VIVaTEFD1.TEFCliDTEF())) d->SetArqResp("");
    VIVaTEFD1.SetEsperaSTS(7);
}

std::string TdtmTef::GetDirLog() { return PastaApp("LOG"); }

// Applies the general settings to the component in every case, then starts the client named by
// TEF_TIPO. A terminal with no settings row or with no TEF type stops half way, with nothing
// started.
void TdtmTef::ConfigurarTEF() {
    TQuery cfg(FConexao, "qryConfiguracao");
    cfg.SetSQL(kSqlConfiguracao);
    cfg.ParamByName("numero_caixa") = FConfig.Caixa().NumeroCaixa();
    // Tied to the scope before the query opens, so the early return below and any exception close
    // it as well.
    TFecharAoSair fechar{cfg};
    cfg.Open();

    VIVaTEFD1.SetTrocoMaximo(Currency(999999));
    VIVaTEFD1.SetAutoEfetuarPagamento(false);
    VIVaTEFD1.SetAutoFinalizarCupom(false);
    VIVaTEFD1.AutoAtivarGP = true;
    VIVaTEFD1.ExibirMsgAutenticacao = true;
    VIVaTEFD1.SetMultiplosCartoes(true);
    VIVaTEFD1.SetNumeroMaximoCartoes(0);
    VIVaTEFD1.SetNumVias(2);
    VIVaTEFD1.SetEsperaSTS(7);
    VIVaTEFD1.SetEsperaSleep(250);
    VIVaTEFD1.EsperaMinimaMensagemFinal = 5;
    TVIVaTEFDIdentificacao& id = VIVaTEFD1.Identificacao();
    id.SetNomeAplicacao("");
    id.SetRazaoSocial("");
    id.SetSoftwareHouse("");
    id.SetVersaoAplicacao("");

    VIVaTEFD1.SetPathBackup(PathApp() + "TEF");
    // The day in the name is fixed when this runs. A program left running past midnight goes on
    // with the same file until it is configured again.
    VIVaTEFD1.SetArqLOG(GetDirLog() + "TEF_" + FormatDateTime("yyyymmdd", Agora()) + ".LOG");

    FModeloTEF =
        cfg.IsEmpty() ? TVIVaTEFDTipo::gpNenhum : StrToModeloTEF(cfg.FieldByName("TEF_TIPO").AsString());
    if (FModeloTEF == TVIVaTEFDTipo::gpNenhum) return;

    // Null for every other model, so the tests on sitef below also mean "this is the chosen
    // client".
    auto* sitef = FModeloTEF == TVIVaTEFDTipo::gpCliSiTef
                      ? dynamic_cast<TVIVaTEFDCliSiTef*>(VIVaTEFD1.TEFCliSiTef())
                      : nullptr;
    std::string mensagemPinPad;
    if (sitef) {
        sitef->EnderecoIP = Trim(cfg.FieldByName("SITEF_IP").AsString());
        sitef->CodigoLoja = Trim(cfg.FieldByName("SITEF_LOJA").AsString());
        sitef->NumeroTerminal = Trim(cfg.FieldByName("SITEF_TERMINAL").AsString());
        sitef->PortaPinPad = cfg.FieldByName("SITEF_PORTAPINPAD").AsInteger();
        const std::string parametros = Trim(cfg.FieldByName("SITEF_PARAMETROS").AsString());
        // Blank settings must give an empty list, whatever DividirLinhas would make of an empty
        // text.
        sitef->ParametrosAdicionais =
            parametros.empty() ? std::vector<std::string>{} : DividirLinhas(parametros);
        // Kept untrimmed, since spaces may place the text on the pin-pad; the trim further down
        // only tells whether there is a message.
        mensagemPinPad = cfg.FieldByName("SITEF_MSGPINPAD").AsString();
    }

    // The address, store, terminal and port above must be in place by now, because this starts the
    // client with them.
    VIVaTEFD1.Inicializar(FModeloTEF);
    // The pin-pad message needs the loaded library: after the start.
    if (sitef && !Trim(mensagemPinPad).empty()) sitef->DefineMensagemPermanentePinPad(mensagemPinPad);
    // Only the file-exchange clients have a manager program to start, and
    // only one installed at its configured path is started.
    TVIVaTEFDClass* cliente = VIVaTEFD1.Cliente(FModeloTEF);
    if (cliente && cliente->ClienteTXT() && Executavel(cliente->GPExeName())) VIVaTEFD1.AtivarGP(FModeloTEF);
}

// ---- the operations that keep the windows from input ----

class TdtmTef::TOperacao {
  public:
    // Counts itself among the running operations for as long as it lives. A counter allows
    // nesting: from 1 to 2 and back to 1 keeps the windows closed, and only 0 lets go. The
    // destructor also runs when the component raises, so a failure cannot leave the windows
    // blocked by the count.
    explicit TOperacao(TdtmTef& tef) : tef_(tef) {
        ++tef_.FOperacoes;
        tef_.AtualizarBloqueio();
    }
    ~TOperacao() {
        --tef_.FOperacoes;
        tef_.AtualizarBloqueio();
    }
    // A copy would lower the counter a second time for a single increase.
    TOperacao(const TOperacao&) = delete;
    TOperacao& operator=(const TOperacao&) = delete;

  private:
    TdtmTef& tef_;
};

// The windows stay closed while the component asks for it or an operation runs. Example: CRT
// raises the count to 1 and blocks; the component asks to block and then to unblock, and nothing
// changes; when CRT ends the count is 0 and input opens.
void TdtmTef::AtualizarBloqueio() {
    const bool bloquear = FBloqueioPedido || FOperacoes > 0;
    // Acts only on a change, so repeated requests neither block twice nor clear the keyboard
    // again.
    if (bloquear == FEntradaBloqueada) return;
    FEntradaBloqueada = bloquear;
    ITEFAguardar& janela = TEFAguardar();
    janela.BloquearEntrada(bloquear);
    // Keys pressed during the block are thrown away before the focus returns, so they do not land
    // in the window that gets it.
    if (!bloquear) {
        janela.LimparTeclado();
        janela.RestaurarFoco();
    }
}

// The guard lives until the component has returned, so the handlers it calls meanwhile run with
// input blocked. CRT and CancelarTransacoesPendentes work the same way.
bool TdtmTef::ADM(TVIVaTEFDTipo tipo) {
    TOperacao operacao(*this);
    return VIVaTEFD1.ADM(tipo);
}

bool TdtmTef::CRT(const Currency& valor, const std::string& indiceFPG, const std::string& documentoVinculado,
                  int moeda) {
    TOperacao operacao(*this);
    return VIVaTEFD1.CRT(valor, indiceFPG, documentoVinculado, moeda);
}

void TdtmTef::CancelarTransacoesPendentes() {
    TOperacao operacao(*this);
    VIVaTEFD1.CancelarTransacoesPendentes();
}

// Has the component print its pending transactions, which through the handlers only adds lines to
// FViasTEF, and then sends all the lines to the printer as one report.
void TdtmTef::ImprimirTEF() {
    // Declared before the operation and so undone after it: input opens first and the waiting
    // window closes last, on every way out, errors included.
    TAoSair fecharJanela([] { TEFAguardar().FecharAguardar(); });
    TOperacao operacao(*this);
    VIVaTEFD1.ImprimirTransacoesPendentes();
    // No voucher is a normal outcome, so the missing print function is an error only when there is
    // something to print.
    if (FViasTEF.empty()) return;
    if (!ImprimirGerencial) throw std::runtime_error("A impressão gerencial não está ligada ao módulo TEF!");
    // The lines are the payment manager's data: on the receipt printer no
    // "<" in them may act as a formatting tag.
    bool traduzTags = false;
    {
        // The extra block closes the query before printing starts. Without a settings row
        // traduzTags stays false.
        TQuery cfg(FConexao, "qryConfiguracao");
        cfg.SetSQL(kSqlConfiguracao);
        cfg.ParamByName("numero_caixa") = FConfig.Caixa().NumeroCaixa();
        TFecharAoSair fechar{cfg};
        cfg.Open();
        traduzTags = !cfg.IsEmpty() && ImpressoraESCPOS(cfg.FieldByName("IMPRESSORA").AsString());
    }
    std::vector<std::string> texto;
    texto.reserve(FViasTEF.size());
    // Works on a copy, so the collected lines stay as the payment manager sent them and a later
    // try does not protect them twice.
    for (const std::string& l : FViasTEF) texto.push_back(ProtegerTexto(l, traduzTags));
    ImprimirGerencial(texto);
    // Reached only if the printing did not raise. After a failure the lines remain, and the next
    // call prints them ahead of any new ones.
    FViasTEF.clear();
}

// ---- messages ----

void TdtmTef::FecharMensagens() {
    // Clears both places a message may be in, the window and the sale's status. It also forgets
    // the current wait, so the next OnAguardaResp call counts its three seconds from the start.
    TEFAguardar().FecharAguardar();
    FInicioEspera = 0;
    FEsperaExibida = FEsperaAbriuJanela = false;
    if (FStatusVenda) FStatusVenda->SetMensagemStatusNFe("");
}

// Blank text is a request to clear. Otherwise the sale's own status display is preferred, and the
// separate window serves only when none is linked.
void TdtmTef::MensagemOperador(const std::string& texto) {
    if (Trim(texto).empty()) {
        FecharMensagens();
    } else if (FStatusVenda) {
        FStatusVenda->SetMensagemStatusNFe(texto);
    } else {
        TEFAguardar().ShowAguardar(texto);
    }
}

void TdtmTef::VIVaTEFD1ExibeMsg(TVIVaTEFDOperacaoMensagem operacao, const std::string& mensagem,
                                TModalResult& resultado) {
    // No exception may reach the component, so a failure is logged here. Boxes that need an answer
    // first close any open message, while operator and customer messages replace the text and stay
    // until removed.
    try {
        switch (operacao) {
            case Msg::opmOK:
                FecharMensagens();
                Msgs().MsgInformar("TEF", mensagem);
                break;
            case Msg::opmYesNo:
                FecharMensagens();
                // The second button is the default, so an answer given without choosing means no.
                resultado = Msgs().MsgConfirmar("TEF", mensagem, TBotaoPadrao::Segundo) ? mrYes : mrNo;
                break;
            case Msg::opmExibirMsgOperador:
            case Msg::opmExibirMsgCliente:
                MensagemOperador(mensagem);
                break;
            case Msg::opmRemoverMsgOperador:
            case Msg::opmRemoverMsgCliente:
                FecharMensagens();
                break;
            case Msg::opmDestaqueVia:
                break;
        }
        Processar();
    } catch (const std::exception& e) {
        RegistrarFalha("OnExibeMsg", e.what());
        // The question still needs an answer after a failure, and no is the one that confirms
        // nothing.
        if (operacao == Msg::opmYesNo) resultado = mrNo;
    }
}

// Without a handler the manager's wait could not be left; once it has lasted
// a while the message window says Esc ends it, and Esc does.
void TdtmTef::VIVaTEFD1AguardaResp(const std::string& arquivo, int segundos, bool& interromper) {
    try {
        ITEFAguardar& janela = TEFAguardar();
        // This name does not stand for a file being awaited but for the minimum time of the final
        // message, so it neither starts the count nor offers Esc.
        if (arquivo == "TempoMinimoMensagemFinal") {
            Processar();
            return;
        }
        // Ends the wait and leaves the screen as it was found: a window opened by the wait is
        // closed, while one that was already open stays and only loses its Esc option.
        auto terminar = [&] {
            if (FEsperaExibida) {
                if (FEsperaAbriuJanela)
                    janela.FecharAguardar();
                else
                    janela.SetPermiteCancelar(false);
            }
            FInicioEspera = 0;
            FEsperaExibida = FEsperaAbriuJanela = false;
        };
        // A negative count is the component's sign that the wait is over.
        if (segundos < 0) {
            terminar();
            return;
        }
        const int64_t agora = TickMs();
        // Zero means that no wait is running, so the first call marks the start. With a start at
        // 10000 ms, the notice comes on the first call at or after 13000 ms.
        if (FInicioEspera == 0) FInicioEspera = agora;
        if (!FEsperaExibida && agora - FInicioEspera >= kEsperaAntesDoAviso) {
            // Another message may already be in the window. Its text is then kept and only Esc is
            // added, and the flag reminds terminar not to close it.
            FEsperaAbriuJanela = !janela.Exibindo();
            if (FEsperaAbriuJanela) janela.ShowAguardar(kMsgEspera);
            janela.SetPermiteCancelar(true);
            FEsperaExibida = true;
        }
        Processar();
        // Looked at after Processar, which is where the operator's key press gets handled, so Esc
        // takes effect in the same call.
        if (FEsperaExibida && janela.Cancelado()) {
            interromper = true;
            FEsperaAbriuJanela = false;  // Esc closed it already
            terminar();
        }
    } catch (const std::exception& e) {
        RegistrarFalha("OnAguardaResp", e.what());
    }
}

// ---- the simulated fiscal printer ----

void TdtmTef::VIVaTEFD1ComandaECF(TVIVaTEFDOperacaoECF operacao, TVIVaTEFDResp&, int& retorno) {
    // With no real printer, there is nothing to carry out: only the closing commands change the
    // simulated state, and the others pass without effect.
    switch (operacao) {
        case Ecf::opeFechaGerencial:
        case Ecf::opeFechaVinculado:
            // Once the document is issued (the printer free) the vouchers'
            // report leaves it free: a retry pass of the component must find
            // it so, or the card payments of an issued sale would be undone.
            if (FEstadoSimuladoEcf != TEstadoEcfSimulado::tpsLivre)
                FEstadoSimuladoEcf = TEstadoEcfSimulado::tpsRelatorio;
            break;
        case Ecf::opeFechaCupom:
            FEstadoSimuladoEcf = TEstadoEcfSimulado::tpsLivre;
            break;
        default:
            break;
    }
    // 1 reports success, also for the commands ignored above, so the component goes on with the
    // transaction.
    retorno = 1;
}

// Moves the sale into payment, after which VIVaTEFD1InfoECF answers a subtotal of "0".
void TdtmTef::VIVaTEFD1ComandaECFSubtotaliza(const Currency&, int& retorno) {
    FEstadoSimuladoEcf = TEstadoEcfSimulado::tpsPagamento;
    retorno = 1;
}

// There is no linked receipt to open, as the voucher text is gathered by
// VIVaTEFD1ComandaECFImprimeVia, so opening simply succeeds.
void TdtmTef::VIVaTEFD1ComandaECFAbreVinculado(const std::string&, const std::string&, const Currency&,
                                               int& retorno) {
    retorno = 1;
}

// Appends one copy and five lines with a single dot that set it apart from the next: a copy of 20
// lines adds 25.
void TdtmTef::ColetarVia(const std::vector<std::string>& linhas) {
    FViasTEF.insert(FViasTEF.end(), linhas.begin(), linhas.end());
    FViasTEF.insert(FViasTEF.end(), 5, ".");
}

void TdtmTef::VIVaTEFD1ComandaECFImprimeVia(TVIVaTEFDTipoRelatorio, int,
                                            const std::vector<std::string>& linhas, int& retorno) {
    // Remembered because ColetarVia inserts twice, and the second insert can fail after the first
    // has succeeded.
    const size_t antes = FViasTEF.size();
    try {
        ColetarVia(linhas);
        retorno = 1;
    } catch (const std::exception& e) {
        // A copy goes in whole or not at all: the component prints it again.
        FViasTEF.resize(antes);
        RegistrarFalha("OnComandaECFImprimeVia", e.what());
        retorno = 0;
    }
}

// Answers the component's questions about the printer from the simulated state and the sale's
// subtotal. The replies are texts, as a printer would give them.
void TdtmTef::VIVaTEFD1InfoECF(TVIVaTEFDInfoECF operacao, std::string& retorno) {
    using E = TEstadoEcfSimulado;
    switch (operacao) {
        case TVIVaTEFDInfoECF::ineSubTotal:
            // In payment the subtotal has already been taken, so nothing is left to report; in the
            // other states it is the value in ValorSubTotalVenda.
            retorno = FEstadoSimuladoEcf == E::tpsPagamento ? "0" : ValorSubTotalVenda.ToStringCompacto();
            break;
        case TVIVaTEFDInfoECF::ineEstadoECF:
            // One letter for each state, with the two total states sharing "O". There is no
            // default, so a state added to the enumeration needs its own case or retorno keeps the
            // value it came with.
            switch (FEstadoSimuladoEcf) {
                case E::tpsLivre:
                    retorno = "L";
                    break;
                case E::tpsVenda:
                    retorno = "V";
                    break;
                case E::tpsPagamento:
                    retorno = "P";
                    break;
                case E::tpsRelatorio:
                    retorno = "R";
                    break;
                case E::tpsSubTotal:
                case E::tpsTotalPagar:
                    retorno = "O";
                    break;
            }
            break;
        case TVIVaTEFDInfoECF::ineTotalAPagar:
            retorno = "0";
            break;
    }
}

// ---- the card client's menus and fields ----

void TdtmTef::VIVaTEFD1CliSiTefExibeMenu(const std::string& titulo, const std::vector<std::string>& opcoes,
                                         int& item, bool& voltarMenu) {
    try {
        // The messages go first, so no waiting window is left open beside the dialog.
        FecharMensagens();
        // Without linked dialogs nothing can be asked, and item and voltarMenu keep the values the
        // component gave them. Cancelling the menu has the same effect.
        if (!FDialogos) return;
        int indice = 0;
        switch (FDialogos->ExibeMenu(titulo, opcoes, indice)) {
            case TResultadoDialogoTEF::Ok:
                item = indice;
                break;
            // The dialog's ReTentar result means going back to the previous menu, and item is not
            // touched.
            case TResultadoDialogoTEF::ReTentar:
                voltarMenu = true;
                break;
            case TResultadoDialogoTEF::Cancelar:
                break;
        }
    } catch (const std::exception& e) {
        RegistrarFalha("OnExibeMenu", e.what());
    }
}

void TdtmTef::VIVaTEFD1CliSiTefObtemCampo(const std::string& titulo, int tamanhoMinimo, int tamanhoMaximo,
                                          int tipoCampo, TVIVaTEFDCliSiTefOperacaoCampo operacao,
                                          std::string& resposta, bool& digitado, bool& voltarMenu) {
    try {
        FecharMensagens();
        // Set before anything can end the method early, so a field that could not be shown counts
        // as not typed.
        digitado = false;
        if (!FDialogos) return;
        TRegrasObterCampo regras;
        regras.TipoCampo = tipoCampo;
        regras.Operacao = operacao;
        regras.TamanhoMinimo = tamanhoMinimo;
        regras.TamanhoMaximo = tamanhoMaximo;
        // The dialog edits a copy that starts with the component's suggested value. resposta
        // changes only on Ok, so a cancelled or returned field keeps that value.
        std::string texto = resposta;
        const TResultadoDialogoTEF r = FDialogos->ObterCampo(titulo, regras, texto);
        digitado = r == TResultadoDialogoTEF::Ok;
        voltarMenu = r == TResultadoDialogoTEF::ReTentar;
        if (digitado) resposta = texto;
    } catch (const std::exception& e) {
        RegistrarFalha("OnObtemCampo", e.what());
        // The failure may have come after digitado was set, so it is withdrawn here and the
        // component does not take the answer as typed.
        digitado = false;
    }
}

}  // namespace pdv
