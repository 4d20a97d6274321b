/*
 * Drives card and cheque transactions through a set of TEF clients and prints their receipts. One
 * client is current at a time and receives the forwarded operations, while the responses waiting
 * for an outcome sit in FRespostasPendentes, shared by the paying, printing, confirming and
 * cancelling steps. Printing first brings an open coupon to its end, which numbers the payments,
 * then groups the responses by those numbers, prints, and finally confirms or cancels. Printer and
 * operator are reached through the application's event handlers; a failing printer code becomes
 * EVIVaTEFDECF, the exception that the retry questions catch. Inicializar checks the main handlers
 * and the backup folder beforehand.
 */
#include "tef/tefd.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/arquivos.h"
#include "platform/formatar_numero.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tef/tefd_clientes.h"

namespace pdv {

namespace {

using Msg = TVIVaTEFDOperacaoMensagem;
using Ecf = TVIVaTEFDOperacaoECF;

std::string Dinheiro(const Currency& v) { return FormatarNumero("0.00", v); }

const char* const kErroImpressao = "Erro na impressão.\r\nDeseja tentar novamente ?";

}  // namespace

// ---- construction ----

TVIVaTEFD::TVIVaTEFD(TVIVaComponent* AOwner) : TVIVaComponent(AOwner) {
    // FClientes holds the owning pointers; the named members point to the same objects. The
    // creation order below is also the order in which the loops over the clients visit them.
    auto criar = [this](TVIVaTEFDClass* (*criador)(TVIVaTEFD&)) {
        TVIVaTEFDClass* c = criador(*this);
        FClientes.push_back(c);
        return c;
    };
    FTEFDial = criar(CriarTEFDial);
    FTEFAuttar = criar(CriarTEFAuttar);
    FTEFDisc = criar(CriarTEFDisc);
    FTEFHiper = criar(CriarTEFHiper);
    FTEFCliSiTef = criar(CriarTEFCliSiTef);
    FTEFVeSPague = criar(CriarTEFVeSPague);
    FTEFGPU = criar(CriarTEFGPU);
    FTEFBanese = criar(CriarTEFBanese);
    FTEFGood = criar(CriarTEFGood);
    FTEFFoxWin = criar(CriarTEFFoxWin);
    FTEFCliDTEF = criar(CriarTEFCliDTEF);
    FTEFPetrocard = criar(CriarTEFPetrocard);
    FTEFCrediShop = criar(CriarTEFCrediShop);
    FTEFTicketCar = criar(CriarTEFTicketCar);
    FTEFConvCard = criar(CriarTEFConvCard);
    // The forwarding methods and the log go through FTEFClass, so a client has to be current
    // before they are used.
    SetGPAtual(TVIVaTEFDTipo::gpTefDial);
}

TVIVaTEFD::~TVIVaTEFD() {
    // The clients go first: they may still reach the component while freed.
    for (auto it = FClientes.rbegin(); it != FClientes.rend(); ++it) delete *it;
    FClientes.clear();
    FTEFClass = nullptr;
}

// gpNenhum has no client and gives null, which SetGPAtual tests for. With no default label, the
// compiler can warn when a new type is missing from the switch.
TVIVaTEFDClass* TVIVaTEFD::Cliente(TVIVaTEFDTipo tipo) const {
    switch (tipo) {
        case TVIVaTEFDTipo::gpTefDial:
            return FTEFDial;
        case TVIVaTEFDTipo::gpTefDisc:
            return FTEFDisc;
        case TVIVaTEFDTipo::gpHiperTef:
            return FTEFHiper;
        case TVIVaTEFDTipo::gpCliSiTef:
            return FTEFCliSiTef;
        case TVIVaTEFDTipo::gpTefGpu:
            return FTEFGPU;
        case TVIVaTEFDTipo::gpVeSPague:
            return FTEFVeSPague;
        case TVIVaTEFDTipo::gpBanese:
            return FTEFBanese;
        case TVIVaTEFDTipo::gpTefAuttar:
            return FTEFAuttar;
        case TVIVaTEFDTipo::gpGoodCard:
            return FTEFGood;
        case TVIVaTEFDTipo::gpFoxWin:
            return FTEFFoxWin;
        case TVIVaTEFDTipo::gpCliDTEF:
            return FTEFCliDTEF;
        case TVIVaTEFDTipo::gpPetrocard:
            return FTEFPetrocard;
        case TVIVaTEFDTipo::gpCrediShop:
            return FTEFCrediShop;
        case TVIVaTEFDTipo::gpTicketCar:
            return FTEFTicketCar;
        case TVIVaTEFDTipo::gpConvCard:
            return FTEFConvCard;
        case TVIVaTEFDTipo::gpNenhum:
            break;
    }
    return nullptr;
}

// ---- settings ----

void TVIVaTEFD::VerificarPendentesVazio(const char* propriedade) {
    if (!FRespostasPendentes.Empty())
        throw EVIVaTEFDErro(std::string("Existem Respostas Pendentes. Não é possível alterar \"") +
                            propriedade + "\"");
}

void TVIVaTEFD::SetMultiplosCartoes(bool valor) {
    if (valor == FMultiplosCartoes) return;
    VerificarPendentesVazio("MultiplosCartoes");
    FMultiplosCartoes = valor;
}

// A negative count is stored as 0.
void TVIVaTEFD::SetNumeroMaximoCartoes(int valor) { FNumeroMaximoCartoes = std::max(valor, 0); }

void TVIVaTEFD::SetAutoEfetuarPagamento(bool valor) {
    if (valor == FAutoEfetuarPagamento) return;
    VerificarPendentesVazio("AutoEfetuarPagamento");
    FAutoEfetuarPagamento = valor;
}

void TVIVaTEFD::SetAutoFinalizarCupom(bool valor) {
    if (valor == FAutoFinalizarCupom) return;
    VerificarPendentesVazio("AutoFinalizarCupom");
    FAutoFinalizarCupom = valor;
}

// A client whose own value was changed keeps it; the others follow.
void TVIVaTEFD::SetNumVias(int valor) {
    for (TVIVaTEFDClass* c : FClientes)
        if (c->ClienteTXT() && c->NumVias() == FNumVias) c->SetNumVias(valor);
    // Stored last, because the loop recognises the followers by the old value. With 2 in force and
    // clients at 2, 2 and 1, setting 3 gives 3, 3 and 1. A client given the same number as the
    // component by hand counts as a follower too.
    FNumVias = valor;
}

// Clients whose ClienteTXT() is false are passed over, as in SetNumVias. The two setters after
// this one have no such condition.
void TVIVaTEFD::SetEsperaSTS(int valor) {
    for (TVIVaTEFDClass* c : FClientes)
        if (c->ClienteTXT() && c->EsperaSTS == FEsperaSTS) c->EsperaSTS = valor;
    FEsperaSTS = valor;
}

void TVIVaTEFD::SetEsperaMaximaResposta(int valor) {
    for (TVIVaTEFDClass* c : FClientes)
        if (c->EsperaMaximaResposta == FEsperaMaximaResposta) c->EsperaMaximaResposta = valor;
    FEsperaMaximaResposta = valor;
}

void TVIVaTEFD::SetArqLOG(const std::string& valor) {
    for (TVIVaTEFDClass* c : FClientes)
        if (c->ArqLOG == FArqLOG) c->ArqLOG = valor;
    FArqLOG = valor;
}

void TVIVaTEFD::SetEsperaSleep(int valor) {
    if (valor == FEsperaSleep) return;
    // Both 10 and 500 are accepted. The value is the pause in milliseconds that the waiting loops
    // pass to Aguardar.
    if (valor < 10) throw EVIVaTEFDErro("Valor mínimo de EsperaSleep deve ser: 10");
    if (valor > 500) throw EVIVaTEFDErro("Valor máximo de EsperaSleep deve ser: 500");
    FEsperaSleep = valor;
}

std::string TVIVaTEFD::PathBackup() {
    // The default is stored on first use, so setting the path to empty brings the default back at
    // the next call.
    if (FPathBackup.empty()) FPathBackup = PathApp() + "TEF";
    return FPathBackup;
}

void TVIVaTEFD::SetPathBackup(const std::string& valor) {
    std::string caminho = Trim(valor);
    // One trailing separator is dropped, so the same folder written with and without it compares
    // equal below and does not raise the error on an initialised client.
    if (!caminho.empty() && (caminho.back() == '/' || caminho.back() == '\\')) caminho.pop_back();
    if (caminho == FPathBackup) return;
    if (FTEFClass && FTEFClass->Inicializado())
        throw EVIVaTEFDErro("PathBackup não pode ser modificado com o VIVaTEFD Inicializado");
    FPathBackup = caminho;
}

// ---- state ----

void TVIVaTEFD::SetGPAtual(TVIVaTEFDTipo valor) {
    if (valor == FGPAtual) return;
    // gpNenhum changes FGPAtual but leaves the former client in FTEFClass, so the forwarded calls
    // still have a target.
    if (TVIVaTEFDClass* c = Cliente(valor)) FTEFClass = c;
    FGPAtual = valor;
}

// For the methods that call this, gpNenhum stands for the current client. Another type stays
// selected after the call, so it also decides where later operations go.
void TVIVaTEFD::SelecionarGP(TVIVaTEFDTipo GP) {
    if (GP != TVIVaTEFDTipo::gpNenhum) SetGPAtual(GP);
}

// The file names exist for clients that answer true to ClienteTXT(); for the others this and the
// next four methods return an empty string.
std::string TVIVaTEFD::ArqReq() const {
    return FTEFClass->ClienteTXT() ? FTEFClass->ArqReq() : std::string();
}
std::string TVIVaTEFD::ArqTemp() const {
    return FTEFClass->ClienteTXT() ? FTEFClass->ArqTmp() : std::string();
}
std::string TVIVaTEFD::ArqResp() const {
    return FTEFClass->ClienteTXT() ? FTEFClass->ArqResp() : std::string();
}
std::string TVIVaTEFD::ArqSTS() const {
    return FTEFClass->ClienteTXT() ? FTEFClass->ArqSTS() : std::string();
}
std::string TVIVaTEFD::GPExeName() const {
    return FTEFClass->ClienteTXT() ? FTEFClass->GPExeName() : std::string();
}

void TVIVaTEFD::SetEstadoReq(TVIVaTEFDReqEstado valor) {
    if (valor == FEstadoReq) return;
    // Stored before the event, so a handler that reads the state sees the new one, and a handler
    // that sets the same value again does not start a loop.
    FEstadoReq = valor;
    if (OnMudaEstadoReq) OnMudaEstadoReq(valor);
}

void TVIVaTEFD::SetEstadoResp(TVIVaTEFDRespEstado valor) {
    if (valor == FEstadoResp) return;
    FEstadoResp = valor;
    if (OnMudaEstadoResp) OnMudaEstadoResp(valor);
}

// The line goes to whichever client is current, so the log target changes along with SetGPAtual in
// the loops over responses.
void TVIVaTEFD::GravaLog(const std::string& linha) { FTEFClass->GravaLog(linha); }

// ---- start and forwarded operations ----

void TVIVaTEFD::Inicializar(TVIVaTEFDTipo GP) {
    // The handlers are checked before the folder is created or a client started, so a missing one
    // leaves nothing to undo.
    auto exigir = [](bool atribuido, const char* evento) {
        if (!atribuido) throw EVIVaTEFDErro(std::string("Evento \"") + evento + "\" não programado");
    };
    exigir(bool(OnExibeMsg), "OnExibeMsg");
    exigir(bool(OnComandaECF), "OnComandaECF");
    if (GP == TVIVaTEFDTipo::gpCliSiTef) exigir(bool(OnAguardaResp), "OnAguardaResp");
    exigir(bool(OnComandaECFAbreVinculado), "OnComandaECFAbreVinculado");
    exigir(bool(OnComandaECFImprimeVia), "OnComandaECFImprimeVia");
    exigir(bool(OnInfoECF), "OnInfoECF");

    const std::string pasta = PathBackup();
    std::error_code ec;
    // The error_code forms report a failure as false instead of throwing, and the second
    // is_directory test decides. The mode 0700 is set just on a folder created here; one that
    // already exists keeps its own.
    if (!std::filesystem::is_directory(pasta, ec)) {
        // The backups hold card transactions: the folder is the owner's alone.
        if (std::filesystem::create_directories(pasta, ec)) ::chmod(pasta.c_str(), 0700);
        if (!std::filesystem::is_directory(pasta, ec))
            throw EVIVaTEFDErro("Diretório de Backup não existente:\r\n" + pasta);
    }

    // With a type given, that client becomes current and is enabled once it has started, so the
    // loops over enabled clients include it from then on. On failure it is shut down and the
    // original exception goes to the caller.
    if (GP != TVIVaTEFDTipo::gpNenhum) {
        SetGPAtual(GP);
        try {
            FTEFClass->Inicializar();
            FTEFClass->Habilitado = true;
        } catch (...) {
            FTEFClass->DesInicializar();
            throw;
        }
        return;
    }
    // With gpNenhum, one client's failure does not keep the rest from starting. The messages are
    // joined and thrown at the end, so after this exception the clients that did start are still
    // running.
    std::string erros;
    for (TVIVaTEFDClass* c : FClientes) {
        if (!c->Habilitado) continue;
        try {
            c->Inicializar();
        } catch (const std::exception& e) {
            c->DesInicializar();
            erros += std::string(e.what()) + "\r\n";
        }
    }
    if (!erros.empty()) throw EVIVaTEFDErro(erros);
}

// Here and in AtivarGP, gpNenhum means the enabled clients together, not the current one as in the
// methods that use SelecionarGP.
void TVIVaTEFD::DesInicializar(TVIVaTEFDTipo GP) {
    if (GP != TVIVaTEFDTipo::gpNenhum) {
        SetGPAtual(GP);
        FTEFClass->DesInicializar();
        return;
    }
    for (TVIVaTEFDClass* c : FClientes)
        if (c->Habilitado) c->DesInicializar();
}

// Asking about a given type also makes it the current one.
bool TVIVaTEFD::Inicializado(TVIVaTEFDTipo GP) {
    SelecionarGP(GP);
    return FTEFClass->Inicializado();
}

void TVIVaTEFD::AtivarGP(TVIVaTEFDTipo GP) {
    if (GP != TVIVaTEFDTipo::gpNenhum) {
        SetGPAtual(GP);
        FTEFClass->AtivarGP();
        return;
    }
    for (TVIVaTEFDClass* c : FClientes)
        if (c->Habilitado) c->AtivarGP();
}

void TVIVaTEFD::ATV(TVIVaTEFDTipo GP) {
    SelecionarGP(GP);
    FTEFClass->ATV();
}

bool TVIVaTEFD::ADM(TVIVaTEFDTipo GP) {
    SelecionarGP(GP);
    return FTEFClass->ADM();
}

// This and the following operations take no type and go to the current client, so the right one
// has to be selected beforehand, as ConfirmarTransacoesPendentes does before its CNF.
bool TVIVaTEFD::CRT(const Currency& Valor, const std::string& IndiceFPG_ECF,
                    const std::string& DocumentoVinculado, int Moeda) {
    return FTEFClass->CRT(Valor, IndiceFPG_ECF, DocumentoVinculado, Moeda);
}

bool TVIVaTEFD::CHQ(const Currency& Valor, const std::string& IndiceFPG_ECF,
                    const std::string& DocumentoVinculado, const std::string& CMC7, char TipoPessoa,
                    const std::string& DocumentoPessoa, TDateTime DataCheque, const std::string& Banco,
                    const std::string& Agencia, const std::string& AgenciaDC, const std::string& Conta,
                    const std::string& ContaDC, const std::string& Cheque, const std::string& ChequeDC,
                    const std::string& Compensacao) {
    return FTEFClass->CHQ(Valor, IndiceFPG_ECF, DocumentoVinculado, CMC7, TipoPessoa, DocumentoPessoa,
                          DataCheque, Banco, Agencia, AgenciaDC, Conta, ContaDC, Cheque, ChequeDC,
                          Compensacao);
}

bool TVIVaTEFD::CNC(const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao,
                    const Currency& Valor) {
    return FTEFClass->CNC(Rede, NSU, DataHoraTransacao, Valor);
}

void TVIVaTEFD::CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
                    const std::string& DocumentoVinculado) {
    FTEFClass->CNF(Rede, NSU, Finalizacao, DocumentoVinculado);
}

void TVIVaTEFD::NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
                    const Currency& Valor, const std::string& DocumentoVinculado) {
    FTEFClass->NCN(Rede, NSU, Finalizacao, Valor, DocumentoVinculado);
}

bool TVIVaTEFD::PRE(const Currency& Valor, const std::string& DocumentoVinculado, int Moeda) {
    return FTEFClass->PRE(Valor, DocumentoVinculado, Moeda);
}

// ---- pending responses ----

void TVIVaTEFD::AgruparRespostasPendentes(TVIVaTEFDArrayGrupoRespostasPendentes& Grupo) {
    Grupo.clear();
    for (const TVIVaTEFDResp& r : FRespostasPendentes) {
        auto it = std::find_if(Grupo.begin(), Grupo.end(), [&](const TVIVaTEFDGrupoRespostasPendentes& g) {
            return g.IndiceFPG_ECF == r.IndiceFPG_ECF() && g.OrdemPagamento == r.OrdemPagamento();
        });
        // The insertion may move the vector's elements, so the iterator it returns is used; the
        // addition below then serves new and found groups alike.
        if (it == Grupo.end())
            it = Grupo.insert(Grupo.end(), {r.IndiceFPG_ECF(), r.OrdemPagamento(), Currency()});
        it->Total += r.ValorTotal;
    }
    // Groups with equal order keep the sequence in which their first responses arrived, and
    // FinalizarCupom registers them in that sequence. Order 999 sorts behind the usual small
    // numbers, which ImprimirPassagem relies on.
    std::stable_sort(Grupo.begin(), Grupo.end(),
                     [](const auto& a, const auto& b) { return a.OrdemPagamento < b.OrdemPagamento; });
}

// Sends the confirmation of each pending response not yet confirmed and, when asked, deletes its
// files and empties the list. It can be called twice for the same responses:
// ImprimirTransacoesPendentes may call it with false before printing and with true afterwards.
void TVIVaTEFD::ConfirmarTransacoesPendentes(bool ApagarRespostasPendentes) {
    GravaLog("ConfirmarTransacoesPendentes");
    bool enviou = false;
    auto log = [this](const std::string& erro) { GravaLog("ConfirmarTransacoesPendentes Erro: " + erro); };
    try {
        for (TVIVaTEFDResp& r : FRespostasPendentes) {
            // An entry the operator gives up on keeps its files for the next start.
            TentarComRepeticao(
                *this,
                [&] {
                    // The pending responses may come from different clients, and CNF goes to the
                    // current one.
                    SetGPAtual(r.TipoGP);
                    if (!r.CNFEnviado()) {
                        CNF(r.Rede, r.NSU, r.Finalizacao, r.DocumentoVinculado);
                        // Marked directly after CNF and before the files are touched, so that
                        // repeating the step after a failed deletion does not confirm the same
                        // transaction again.
                        r.SetCNFEnviado(true);
                        enviou = true;
                    }
                    if (ApagarRespostasPendentes) {
                        if (ArquivoExiste(r.ArqRespPendente))
                            TVIVaTEFDClass::ApagarArquivo(r.ArqRespPendente);
                        if (ArquivoExiste(r.ArqBackup())) TVIVaTEFDClass::ApagarArquivo(r.ArqBackup());
                    }
                },
                log);
        }
        // Raised when this call sent at least one confirmation, and before the list is cleared,
        // since the handler receives the responses.
        if (enviou && OnDepoisConfirmarTransacoes) OnDepoisConfirmarTransacoes(FRespostasPendentes);
    } catch (...) {
        // An exception from the handler must not leave behind responses whose files this call was
        // told to delete.
        if (ApagarRespostasPendentes) FRespostasPendentes.Clear();
        throw;
    }
    if (ApagarRespostasPendentes) FRespostasPendentes.Clear();
}

// Lets each enabled client cancel its own pending transactions, then shows the list to the
// application and empties it. The list is emptied even when the handler throws, so the same
// responses are not handled twice.
void TVIVaTEFD::CancelarTransacoesPendentes() {
    for (TVIVaTEFDClass* c : FClientes)
        if (c->Habilitado) c->CancelarTransacoesPendentesClass();
    try {
        if (OnDepoisCancelarTransacoes) OnDepoisCancelarTransacoes(FRespostasPendentes);
    } catch (...) {
        FRespostasPendentes.Clear();
        throw;
    }
    FRespostasPendentes.Clear();
}

// ---- receipts ----

void TVIVaTEFD::FecharDocumento(bool& relatorioAberto) {
    if (relatorioAberto) {
        ComandarECF(Ecf::opeFechaGerencial);
        relatorioAberto = false;
    } else {
        ComandarECF(Ecf::opeFechaVinculado);
    }
}

// Prints the copies of one response with its operator and customer texts, opening a document first
// if needed. ordemAberta and relatorioAberto carry the open document from one response to the
// next; closing it is left to the caller.
void TVIVaTEFD::ImprimirResposta(TVIVaTEFDResp& resp, bool gerencial, int& ordemAberta, bool& relatorioAberto,
                                 const TVIVaTEFDGrupoRespostasPendentes* grupo,
                                 std::string& msgAutenticacao) {
    // The number of copies, the log and the response handed to the printer events come from the
    // current client, which has to be the one that made this transaction.
    SetGPAtual(resp.TipoGP);
    const int64_t inicio = TickMs();
    int vias = FTEFClass->NumVias();
    // The images limit the configured count. With NumVias at 2, a missing second image leaves 1
    // copy, and a missing first image leaves 0 even if the second exists, because the test on the
    // first comes last. With NumVias at 3, copies 2 and 3 both use the second image.
    if (resp.ImagemComprovante2aVia.empty()) vias = 1;
    if (resp.ImagemComprovante1aVia.empty()) vias = 0;

    // Tells whether texts are on display that must be taken down again, both after printing and on
    // failure.
    bool exibiu = false;
    if (vias > 0) {
        if (!resp.TextoEspecialOperador.empty()) {
            DoExibeMsg(Msg::opmExibirMsgOperador, resp.TextoEspecialOperador);
            exibiu = true;
        }
        if (!resp.TextoEspecialCliente.empty()) {
            DoExibeMsg(Msg::opmExibirMsgCliente, resp.TextoEspecialCliente);
            exibiu = true;
        }
    } else {
        // Without a copy to print there is no printing time to show the texts in, so they go into
        // one message the operator has to acknowledge. The blank line is added just when there is
        // an operator text.
        std::string msg = resp.TextoEspecialOperador;
        if (!msg.empty()) msg += "\r\n\r\n";
        msg += resp.TextoEspecialCliente;
        if (!msg.empty()) DoExibeMsg(Msg::opmOK, msg);
    }

    auto removerTextos = [&] {
        DoExibeMsg(Msg::opmRemoverMsgOperador, "");
        DoExibeMsg(Msg::opmRemoverMsgCliente, "");
    };
    // Compared by address, so resp has to be the element inside FRespostasPendentes; a copy would
    // not be recognised as the last one.
    const bool ultima = &resp == &FRespostasPendentes[FRespostasPendentes.Count() - 1];
    try {
        // Linked coupons: one per group, opened at its first response with
        // copies; the management pass (no group) opens one report for all.
        const bool abrir = grupo ? resp.OrdemPagamento() != ordemAberta : !relatorioAberto;
        if (vias > 0 && abrir) {
            // Set just when copies are printed. A group made up of responses without images
            // therefore keeps the caller's -1, and no closing command is sent for it.
            ordemAberta = resp.OrdemPagamento();
            if (gerencial) {
                ComandarECF(Ecf::opeAbreGerencial);
                relatorioAberto = true;
            } else {
                // grupo is not null here, as the one call without a group passes gerencial as
                // true. The coupon is opened with the group's total because it covers the group's
                // responses together.
                ECFAbreVinculado(resp.DocumentoVinculado, grupo->IndiceFPG_ECF, grupo->Total);
            }
        }
        const auto tipo =
            gerencial ? TVIVaTEFDTipoRelatorio::trGerencial : TVIVaTEFDTipoRelatorio::trVinculado;
        for (int via = 1; via <= vias; ++via) {
            ECFImprimeVia(tipo, via, via == 1 ? resp.ImagemComprovante1aVia : resp.ImagemComprovante2aVia);
            // Paper is fed and the operator told to tear it off after each copy but the very last.
            // Two responses with two copies each give three such stops; after the fourth copy the
            // document is closed instead.
            if (via < vias || !ultima) {
                ComandarECF(Ecf::opePulaLinhas);
                DoExibeMsg(Msg::opmDestaqueVia, "Destaque a " + std::to_string(via) + "ª Via");
            }
        }
    } catch (...) {
        // After an error the texts go away at once, without the minimum time, so that the retry
        // question is not held up.
        if (exibiu) removerTextos();
        throw;
    }
    if (exibiu) {
        // The time counts from the start of this response, so printing is part of it: with a
        // minimum of 5 seconds, a receipt that took 6 adds no wait.
        AguardarTempoMinimoDeExibicao(inicio);
        removerTextos();
    }

    if (ExibirMsgAutenticacao && !resp.Autenticacao.empty())
        msgAutenticacao = "Favor anotar no verso do Cheque:\r\n" + resp.Autenticacao;
    // Between responses the cheque note is shown at once. The note of the last one stays in the
    // caller's string and appears when ImprimirTransacoesPendentes concludes, after the keyboard
    // is unlocked.
    if (!ultima && !msgAutenticacao.empty()) {
        DoExibeMsg(Msg::opmOK, msgAutenticacao);
        msgAutenticacao.clear();
    }
}

// One attempt at printing the pending receipts. The first attempt prints a linked coupon per
// group, the repeated ones a single management report. Printer errors are left to the caller,
// which asks the operator and starts a new attempt.
void TVIVaTEFD::ImprimirPassagem(const TVIVaTEFDArrayGrupoRespostasPendentes& grupos, bool gerencial,
                                 std::string& msgAutenticacao) {
    if (!gerencial) {
        bool modoRelatorio = false;
        bool relatorioAberto = false;
        for (const auto& g : grupos) {
            // -1 differs from the registered orders, so the first response of the group with
            // copies opens its document.
            int ordemAberta = -1;
            // 999 is the order FinalizarCupom gives to cheques meant for the management report.
            // The groups come sorted by order, so once set, the flag rightly holds for the
            // remaining ones.
            if (g.OrdemPagamento >= 999) modoRelatorio = true;
            // A response belongs to its own group only: payments not yet
            // registered all have order 0, and under two payment indexes
            // they would otherwise print twice.
            for (int i = 0; i < FRespostasPendentes.Count(); ++i) {
                TVIVaTEFDResp& r = FRespostasPendentes[i];
                if (r.OrdemPagamento() == g.OrdemPagamento && r.IndiceFPG_ECF() == g.IndiceFPG_ECF)
                    ImprimirResposta(r, modoRelatorio, ordemAberta, relatorioAberto, &g, msgAutenticacao);
            }
            // Still -1 when the group had no copy to print and so opened nothing.
            if (ordemAberta != -1) FecharDocumento(relatorioAberto);
        }
        return;
    }

    // Every pass after a failure: all receipts in one management report.
    const char estado = EstadoECF();
    if (estado == 'C')
        ComandarECF(Ecf::opeFechaVinculado);
    else if (estado == 'G' || estado == 'R')
        ComandarECF(Ecf::opeFechaGerencial);
    if (EstadoECF() != 'L') throw EVIVaTEFDECF("ECF não está LIVRE");
    bool relatorioAberto = false;
    int ordemAberta = -1;
    for (int i = 0; i < FRespostasPendentes.Count(); ++i)
        ImprimirResposta(FRespostasPendentes[i], true, ordemAberta, relatorioAberto, nullptr,
                         msgAutenticacao);
    // No report was opened if none of the responses has a receipt image.
    if (relatorioAberto) ComandarECF(Ecf::opeFechaGerencial);
}

void TVIVaTEFD::ImprimirTransacoesPendentes() {
    if (FRespostasPendentes.Empty()) return;
    GravaLog("ImprimirTransacoesPendentes");

    // Outside the retry loop: a printer that cannot be freed leaves the
    // pending transactions as they are.
    switch (EstadoECF()) {
        case 'C':
            ComandarECF(Ecf::opeFechaVinculado);
            break;
        case 'G':
        case 'R':
            ComandarECF(Ecf::opeFechaGerencial);
            break;
        case 'N':
        case 'P':
        case 'V':
            // false leaves the keyboard locked, since printing follows. If the operator gives the
            // coupon up, FinalizarCupom has cancelled the transactions and the list comes back
            // empty.
            FinalizarCupom(false);
            break;
        default:
            break;
    }
    if (EstadoECF() != 'L') throw EVIVaTEFDECF("ECF não está LIVRE");

    // false keeps the responses and their files, as the receipts are still to be printed from
    // them. The later call with true finds the confirmations marked as sent and just removes the
    // files.
    if (FConfirmarAntesDosComprovantes) ConfirmarTransacoesPendentes(false);

    TVIVaTEFDArrayGrupoRespostasPendentes grupos;
    // Grouped after the coupon is finished, because FinalizarCupom assigns the payment orders that
    // separate the groups.
    AgruparRespostasPendentes(grupos);
    std::string msgAutenticacao;
    bool impresso = false;
    // Runs on both ways out of the printing. Transactions whose receipts came out, or that were
    // already confirmed before printing, are confirmed; the others are cancelled. The cheque note
    // comes last, once the keyboard is unlocked.
    auto concluir = [&] {
        if (impresso || FConfirmarAntesDosComprovantes) {
            ConfirmarTransacoesPendentes(true);
        } else {
            try {
                // A printer that refuses to cancel the coupon must not stop the card transactions
                // from being cancelled, so its error is dropped.
                ComandarECF(Ecf::opeCancelaCupom);
            } catch (...) {
            }
            CancelarTransacoesPendentes();
        }
        BloquearMouseTeclado(false);
        if (!msgAutenticacao.empty()) DoExibeMsg(Msg::opmOK, msgAutenticacao);
        FRespostasPendentes.Clear();
    };
    try {
        // Inside the try, so that concluir unlocks the keyboard even if the locking handler
        // throws.
        BloquearMouseTeclado(true);
        bool gerencial = false;
        for (;;) {
            try {
                ImprimirPassagem(grupos, gerencial, msgAutenticacao);
                impresso = true;
                break;
            } catch (const EVIVaTEFDECF&) {
                // An answer other than Yes, including mrNone when no handler answers, leaves
                // impresso false, and concluir then cancels unless the confirmations went out
                // earlier.
                if (DoExibeMsg(Msg::opmYesNo, kErroImpressao) != mrYes) break;
                gerencial = true;
            }
        }
    } catch (...) {
        // Other exceptions are not retried: the transactions are settled first, then the caller
        // gets the original error.
        concluir();
        throw;
    }
    concluir();
}

// Walks the sale coupon to its end: subtotal, payments, closing.
void TVIVaTEFD::FinalizarCupom(bool DesbloquearMouseTecladoNoTermino) {
    GravaLog(std::string("FinalizarCupom") +
             (DesbloquearMouseTecladoNoTermino ? ", DesbloquearMouseTecladoNoTermino" : ""));

    // The closing of states P and N; true when the walk is done.
    auto fechar = [this] {
        // true ends the walk with an amount still open: either the total to pay is zero or less,
        // or printing the payments did not bring the subtotal down to zero. false sends the loop
        // back to read the printer's state. Without an open subtotal the coupon is closed.
        if (InfoECFAsDouble(TVIVaTEFDInfoECF::ineSubTotal) > Currency()) {
            if (InfoECFAsDouble(TVIVaTEFDInfoECF::ineTotalAPagar, 0) <= Currency()) return true;
            ComandarECF(Ecf::opeImprimePagamentos);
            if (InfoECFAsDouble(TVIVaTEFDInfoECF::ineSubTotal) > Currency()) return true;
            return false;
        }
        ComandarECF(Ecf::opeFechaCupom);
        return false;
    };
    // Registers one payment per group and numbers its responses, so that ImprimirPassagem can
    // later match receipts to payments.
    auto registrarPagamentos = [this] {
        TVIVaTEFDArrayGrupoRespostasPendentes grupos;
        AgruparRespostasPendentes(grupos);
        int ordem = 0;
        for (const auto& g : grupos) {
            // A group with an order was registered in an earlier round, so going through state P
            // again does not pay it twice.
            if (g.OrdemPagamento != 0) {
                ordem = g.OrdemPagamento;
                continue;
            }
            ++ordem;
            // The printer is sent a payment just while an amount is open and the group's total is
            // positive. The responses are numbered in either case.
            if (InfoECFAsDouble(TVIVaTEFDInfoECF::ineSubTotal) > Currency() && g.Total > Currency())
                ECFPagamento(g.IndiceFPG_ECF, g.Total);
            for (TVIVaTEFDResp& r : FRespostasPendentes) {
                if (r.IndiceFPG_ECF() != g.IndiceFPG_ECF) continue;
                if (r.Header == "CHQ" && FCHQEmGerencial) {
                    // 999 keeps these cheques apart from the numbered payments and makes
                    // ImprimirPassagem use the management report for them.
                    r.SetOrdemPagamento(999);
                    --ordem;
                } else {
                    r.SetOrdemPagamento(ordem);
                }
            }
        }
    };

    // Stays false when the operator gives up after a printer error, and the transactions are then
    // cancelled at the end.
    bool concluido = false;
    try {
        for (;;) {
            try {
                BloquearMouseTeclado(true);
                char simulado = 'N';
                char estado = EstadoECF();
                // A non-fiscal receipt keeps answering N: it is walked
                // through V, P and N by a simulated state.
                const bool impressoraN = estado == 'N';
                while (estado != 'L') {
                    char usado = estado;
                    if (impressoraN) {
                        // Starting from N, the rounds use V, P, N and then V again. The state the
                        // printer reports serves just to notice L, which ends the loop.
                        simulado = simulado == 'N' ? 'V' : (simulado == 'V' ? 'P' : 'N');
                        usado = simulado;
                    }
                    bool fim = false;
                    try {
                        switch (usado) {
                            // Raised as a printer error, so the operator is asked whether to try
                            // again.
                            case 'O':
                                throw EVIVaTEFDECF("Erro ao obter Estado do ECF");
                            case 'V':
                                ECFSubtotaliza(FRespostasPendentes.TotalDesconto());
                                break;
                            case 'P':
                                // With FAutoEfetuarPagamento on, no payment is registered in this
                                // step.
                                if (!FAutoEfetuarPagamento) registrarPagamentos();
                                fim = fechar();
                                break;
                            case 'N':
                                fim = fechar();
                                break;
                            default:
                                // Reached with C, G or R, where a linked coupon or report is open
                                // and there is no sale to finish.
                                throw EVIVaTEFDErro("ECF deve estar em Venda ou Pagamento");
                        }
                    } catch (...) {
                        // A non-fiscal receipt may refuse the simulated subtotal and payment
                        // steps, so their errors are dropped and the walk moves on. Errors in the
                        // N step, and those of a printer that did not start in N, still count.
                        if (!(impressoraN && (usado == 'V' || usado == 'P'))) throw;
                    }
                    // Leaves the inner loop without waiting for L; this counts as finished.
                    if (fim) break;
                    estado = EstadoECF();
                }
                concluido = true;
                break;
            } catch (const EVIVaTEFDECF&) {
                // A new round reads the printer's state afresh and goes on from where the coupon
                // stands, without repeating the steps already done.
                if (DoExibeMsg(Msg::opmYesNo, kErroImpressao) == mrYes) continue;
                try {
                    // Dropped on error, so that the transactions are cancelled below even if the
                    // printer does not respond.
                    ComandarECF(Ecf::opeCancelaCupom);
                } catch (...) {
                }
                break;
            }
        }
    } catch (...) {
        // Unlocked before cancelling, as the cancellation may itself throw and would leave the
        // keyboard locked.
        if (DesbloquearMouseTecladoNoTermino) BloquearMouseTeclado(false);
        CancelarTransacoesPendentes();
        throw;
    }
    if (DesbloquearMouseTecladoNoTermino) BloquearMouseTeclado(false);
    if (!concluido) CancelarTransacoesPendentes();
}

// ---- fiscal printer ----

char TVIVaTEFD::EstadoECF() {
    const std::string retorno = InfoECFAsString(TVIVaTEFDInfoECF::ineEstadoECF);
    // Just the first letter counts, in either case: "livre" is read as L. A letter outside the
    // list raises a printer error whose text explains the expected answers.
    char estado = retorno.empty() ? ' ' : retorno[0];
    if (estado >= 'a' && estado <= 'z') estado = static_cast<char>(estado - 'a' + 'A');
    if (std::string_view("CGLNOPRV").find(estado) != std::string_view::npos) return estado;
    throw EVIVaTEFDECF(
        "Retorno de \"OnInfoEcf( ineEstadoECF, Retorno )\" deve ser:\r\n"
        "\"L\" = Livre\r\n"
        "\"V\" = Venda de Itens\r\n"
        "\"P\" - Pagamento (ou SubTotal efetuado)\r\n"
        "\"C\" ou \"R\" - CDC ou Cupom Vinculado\r\n"
        "\"G\" ou \"R\" - Relatório Gerencial\r\n"
        "\"N\" - Recebimento Não Fiscal\r\n"
        "\"O\" - Outro");
}

// Asks the application for a printer value until it gives a non-empty answer or the operator gives
// up, so callers can rely on the result not being empty.
std::string TVIVaTEFD::InfoECFAsString(TVIVaTEFDInfoECF Operacao) {
    GravaLog("InfoECF: " + std::string(NomeElemento(Operacao)));
    if (!OnInfoECF) throw EVIVaTEFDErro("Evento \"OnInfoECF\" não programado");
    const char* const kNaoResponde = "Impressora não responde.\r\nDeseja continuar ?";
    std::string retorno;
    int vazias = 0;
    while (retorno.empty()) {
        try {
            OnInfoECF(Operacao, retorno);
        } catch (const std::exception& e) {
            GravaLog(FTEFClass->Name() + "   Erro: " + e.what());
            // The handler's error goes on as EVIVaTEFDECF with the same text, whatever its own
            // type, so the retry loops of printing and closing can catch it.
            if (DoExibeMsg(Msg::opmYesNo, kNaoResponde) != mrYes) throw EVIVaTEFDECF(e.what());
            retorno.clear();
            vazias = 0;
            continue;
        }
        if (!retorno.empty()) break;
        // An empty answer is asked again, three times, before the operator
        // decides whether to go on.
        if (++vazias < 3) {
            // Happens after the first and second empty answers; the third brings the question, and
            // Yes starts the count again.
            Aguardar(FEsperaSleep);
            continue;
        }
        if (DoExibeMsg(Msg::opmYesNo, kNaoResponde) != mrYes) throw EVIVaTEFDECF("Impressora não responde.");
        vazias = 0;
    }
    GravaLog("    Ret: " + retorno);
    return retorno;
}

// Reads a printer value as money. DefaultValue stands in for an answer that is blank or not a
// number, and passing kInfoECFSemPadrao turns such an answer into an exception.
Currency TVIVaTEFD::InfoECFAsDouble(TVIVaTEFDInfoECF Operacao, int DefaultValue) {
    const std::string texto = Trim(InfoECFAsString(Operacao));
    Currency valor{DefaultValue};
    if (!texto.empty()) {
        try {
            valor = Currency::FromString(texto);
        } catch (...) {
            valor = Currency{DefaultValue};
        }
    }
    valor = ArredondarMeioAfastado(valor, 2);
    // Tested on the final value, so an answer that itself equals this number is also reported as a
    // conversion error.
    if (valor == Currency{kInfoECFSemPadrao})
        throw EVIVaTEFDErro("Erro na conversão do Valor Retornado de: OnInfoECF( " +
                            std::string(NomeElemento(Operacao)) + ")");
    return valor;
}

// 1 or more means done, 0 means the command failed, and a negative code means it was not handled.
// The callers start from -1, so a missing handler and one that leaves the code untouched both end
// in msgNaoTratado.
void TVIVaTEFD::ChecarRetornoECF(int retorno, const std::string& msgFalha, const std::string& msgNaoTratado) {
    if (retorno >= 1) return;
    const std::string& msg = retorno == 0 ? msgFalha : msgNaoTratado;
    GravaLog(msg);
    throw EVIVaTEFDECF(msg);
}

int TVIVaTEFD::ComandarECF(TVIVaTEFDOperacaoECF Operacao) {
    const std::string nome(NomeElemento(Operacao));
    GravaLog(FTEFClass->Name() + " ComandarECF: Oper: " + nome);
    int retorno = -1;
    // The handler also receives the current client's response, so the client has to be selected
    // before the command.
    if (OnComandaECF) OnComandaECF(Operacao, FTEFClass->Resp(), retorno);
    ChecarRetornoECF(retorno, "Erro ao executar Operação: [" + nome + "]",
                     "Operação [" + nome + "] não tratada em \"OnComandaECF\"");
    return retorno;
}

// Without its own handler the subtotal goes out as a plain command, and DescAcres appears just in
// the log. With the handler, a successful subtotal is followed by the command to print the
// payments.
int TVIVaTEFD::ECFSubtotaliza(const Currency& DescAcres) {
    GravaLog(FTEFClass->Name() + " ECFSubtotaliza: DescAcres: " + Dinheiro(DescAcres));
    if (!OnComandaECFSubtotaliza) return ComandarECF(Ecf::opeSubTotalizaCupom);
    int retorno = -1;
    OnComandaECFSubtotaliza(DescAcres, retorno);
    ChecarRetornoECF(retorno, "Erro ao executar \"OnComandaECFSubtotaliza\"",
                     "\"OnComandaECFSubtotaliza\" não tratada");
    return ComandarECF(Ecf::opeImprimePagamentos);
}

// A payment the printer did not take ends in an exception, so in FinalizarCupom the group's
// responses keep order 0 and are registered on the next try.
int TVIVaTEFD::ECFPagamento(const std::string& Indice, const Currency& Valor) {
    GravaLog(FTEFClass->Name() + " ECFPagamento: Indice: " + Indice + " Valor: " + Dinheiro(Valor));
    int retorno = -1;
    if (OnComandaECFPagamento) OnComandaECFPagamento(Indice, Valor, retorno);
    ChecarRetornoECF(retorno, "Erro ao executar \"OnComandaECFPagamento\"",
                     "\"OnComandaECFPagamento\" não tratada");
    return retorno;
}

int TVIVaTEFD::ECFAbreVinculado(const std::string& COO, const std::string& Indice, const Currency& Valor) {
    GravaLog(FTEFClass->Name() + " ECFAbreVinculado: COO: " + COO + " Indice: " + Indice +
             " Valor: " + Dinheiro(Valor));
    int retorno = -1;
    // COO comes from the response that opens the coupon, while Valor is the total of its group.
    if (OnComandaECFAbreVinculado) OnComandaECFAbreVinculado(COO, Indice, Valor, retorno);
    ChecarRetornoECF(retorno, "Erro ao executar \"OnComandaECFAbreVinculado\"",
                     "\"OnComandaECFAbreVinculado\" não tratado");
    return retorno;
}

int TVIVaTEFD::ECFImprimeVia(TVIVaTEFDTipoRelatorio TipoRelatorio, int Via,
                             const std::vector<std::string>& ImagemComprovante) {
    GravaLog(FTEFClass->Name() + " ECFImprimeVia: " + std::string(NomeElemento(TipoRelatorio)) +
             " Via: " + std::to_string(Via));
    int retorno = -1;
    // The whole copy is passed in one call; Via tells the handler which one it is.
    if (OnComandaECFImprimeVia) OnComandaECFImprimeVia(TipoRelatorio, Via, ImagemComprovante, retorno);
    ChecarRetornoECF(retorno, "Erro ao executar \"OnComandaECFImprimeVia\"",
                     "\"OnComandaECFImprimeVia\" não tratado");
    return retorno;
}

// ---- messages, keyboard and focus ----

void TVIVaTEFD::AguardarTempoMinimoDeExibicao(int64_t inicioMs) {
    for (;;) {
        const int64_t decorrido = TickMs() - inicioMs;
        // Counted in whole seconds: with a minimum of 5, 4999 ms still waits and 5000 ms ends it.
        // A minimum of 0 returns at once.
        if (decorrido / 1000 >= EsperaMinimaMensagemFinal) break;
        GravaLog(FTEFClass->Name() + " AguardarTempoMinimoDeExibicao: " +
                 FormatarNumero("###.##", static_cast<double>(decorrido) / 1000.0) + " segundos");
        bool interromper = false;
        if (OnAguardaResp)
            OnAguardaResp("TempoMinimoMensagemFinal", static_cast<int>(decorrido / 1000), interromper);
        // Pauses and lets the application process its messages, so the display keeps working
        // during the wait.
        Aguardar(FEsperaSleep);
    }
}

TModalResult TVIVaTEFD::DoExibeMsg(TVIVaTEFDOperacaoMensagem Operacao, const std::string& Mensagem,
                                   bool ManterTempoMinimo) {
    GravaLog(FTEFClass->Name() + " DoExibeMsg: Oper: " + std::string(NomeElemento(Operacao)) +
             " Mensagem: " + Mensagem);
    // Customer texts have their own start time; the other operations, questions included, share
    // the operator's. A reference, so the assignment at the end updates the member itself.
    int64_t& inicio = Operacao == Msg::opmExibirMsgCliente ? FTempoInicioMsgCliente : FTempoInicioMsgOperador;
    // Waits if the previous message of this kind was shown with ManterTempoMinimo and its minimum
    // time has not passed yet.
    if (inicio != 0) AguardarTempoMinimoDeExibicao(inicio);

    const bool pergunta = Operacao == Msg::opmOK || Operacao == Msg::opmYesNo;
    if (pergunta || Operacao == Msg::opmDestaqueVia) RestaurarFocoAplicacao();
    // A question cannot be answered with the keyboard locked, so the lock is lifted for its
    // duration and restored afterwards, also when the handler throws. If it was not locked,
    // nothing changes.
    const bool desbloquear = pergunta && FTecladoBloqueado;
    if (desbloquear) BloquearMouseTeclado(false);
    TModalResult resultado = mrNone;
    try {
        if (OnExibeMsg) OnExibeMsg(Operacao, Mensagem, resultado);
    } catch (...) {
        if (desbloquear) BloquearMouseTeclado(true);
        throw;
    }
    if (desbloquear) BloquearMouseTeclado(true);
    // 0 means that the next message need not wait for this one.
    inicio = ManterTempoMinimo ? TickMs() : 0;
    return resultado;
}

// There is no system-wide input lock here: the application locks its own
// windows in the handlers; unhandled, the request is only logged.
void TVIVaTEFD::BloquearMouseTeclado(bool Bloqueia) {
    // Records the request even if no handler acts on it; DoExibeMsg uses it to decide whether to
    // unlock for a question.
    FTecladoBloqueado = Bloqueia;
    GravaLog(std::string("BloquearMouseTeclado: ") + (Bloqueia ? "SIM" : "NAO"));
    bool tratado = false;
    if (OnBloqueiaMouseTeclado) OnBloqueiaMouseTeclado(Bloqueia, tratado);
    // Asked for when unlocking, so that keys pressed during the lock do not answer the next
    // question.
    if (!Bloqueia) LimparTeclado();
    if (!tratado) GravaLog("BloquearMouseTeclado: não tratado pela aplicação");
}

void TVIVaTEFD::LimparTeclado() {
    bool tratado = false;
    if (OnLimpaTeclado) OnLimpaTeclado(tratado);
    if (!tratado) GravaLog("LimparTeclado: não tratado pela aplicação");
}

// Called before questions and tear-off notices, which need the operator's attention; without a
// handler it just leaves a line in the log.
void TVIVaTEFD::RestaurarFocoAplicacao() {
    bool tratado = false;
    if (OnRestauraFocoAplicacao) OnRestauraFocoAplicacao(tratado);
    if (!tratado) GravaLog("RestaurarFocoAplicacao: não tratado pela aplicação");
}

void TVIVaTEFD::Aguardar(int ms) {
    Dormir(ms);
    // Handlers may run inside this call, so the state a waiting loop relies on can change between
    // two rounds.
    if (ProcessarMensagens) ProcessarMensagens();
}

}  // namespace pdv
