/*
 * Adapts the fiscal module's set-up calls to one SAT component, one Integrador client and two
 * receipts, held as members of one object. The constructor sets fixed values and the two answer
 * handlers; later calls copy settings into the component or link the other members to it by
 * pointer. Neither receipt is linked until ExtratoESCPOS or ExtratoFortes runs, and the later of
 * these calls replaces the earlier link. ImpressaoFiscalMFe swaps that link only while it runs.
 */
#include "app/sat_componentes/sat_componentes.h"

#include "platform/ao_sair.h"

namespace pdv {

TSATComponentes::TSATComponentes(TResposta codigoDeAtivacao, TResposta signAC) {
    VIVaSAT1.SetName("VIVaSAT1");
    VIVaSAT1.Config().infCFe_versaoDadosEnt = 0.07;
    VIVaSAT1.ConfigArquivos().PrefixoArqCFe = "AD";
    VIVaSAT1.ConfigArquivos().PrefixoArqCFeCanc = "ADC";
    // Both handlers keep their own copy of the function, as the parameters end with the
    // constructor, and call it anew at each request, so nothing is cached here.
    VIVaSAT1.OnGetcodigoDeAtivacao = [codigoDeAtivacao](std::string& chave) { chave = codigoDeAtivacao(); };
    VIVaSAT1.OnGetsignAC = [signAC](std::string& chave) { chave = signAC(); };
    for (TVIVaSATExtratoClass* e : {static_cast<TVIVaSATExtratoClass*>(&VIVaSATExtratoESCPOS1),
                                    static_cast<TVIVaSATExtratoClass*>(&VIVaSATExtratoFortes1)}) {
        e->Mask_qCom = ",0.0000";
        e->Mask_vUnCom = ",0.000";
    }
}

// Members are destroyed in reverse order of declaration, so VIVaSAT1 goes last. Without these
// calls it would still point at an already destroyed receipt or Integrador.
TSATComponentes::~TSATComponentes() {
    VIVaSAT1.SetExtrato(nullptr);
    VIVaSAT1.SetIntegrador(nullptr);
    VIVaSAT1.SetMAIL(nullptr);
}

void TSATComponentes::IntegradorPastas(const std::string& PastaInput, const std::string& PastaOutput) {
    VIVaIntegrador1.SetPastaInput(PastaInput);
    VIVaIntegrador1.SetPastaOutput(PastaOutput);
}

void TSATComponentes::IntegradorArqLOG(const std::string& ArqLOG) { VIVaIntegrador1.ArqLOG = ArqLOG; }

void TSATComponentes::ArqLOG(const std::string& arquivo) { VIVaSAT1.ArqLOG = arquivo; }

void TSATComponentes::MAIL(TVIVaMail* mail) { VIVaSAT1.SetMAIL(mail); }

void TSATComponentes::DesInicializar() { VIVaSAT1.DesInicializar(); }

void TSATComponentes::Integrador(bool ligado) { VIVaSAT1.SetIntegrador(ligado ? &VIVaIntegrador1 : nullptr); }

void TSATComponentes::Modelo(TVIVaSATModelo modelo) { VIVaSAT1.SetModelo(modelo); }

void TSATComponentes::NomeDLL(const std::string& arquivo) { VIVaSAT1.SetNomeDLL(arquivo); }

void TSATComponentes::Config(const TAjustesSAT& a) {
    TVIVaSATConfig& c = VIVaSAT1.Config();
    c.ide_numeroCaixa = a.ide_numeroCaixa;
    c.ide_CNPJ = a.ide_CNPJ;
    c.emit_CNPJ = a.emit_CNPJ;
    c.emit_IE = a.emit_IE;
    c.emit_IM = a.emit_IM;
    c.emit_cRegTribISSQN = a.emit_cRegTribISSQN;
    c.emit_indRatISSQN = a.emit_indRatISSQN;
    c.SetPaginaDeCodigo(static_cast<uint16_t>(a.PaginaDeCodigo));
    c.SetEhUTF8(a.EhUTF8);
    c.infCFe_versaoDadosEnt = a.infCFe_versaoDadosEnt;
    // With no value given, the component keeps the one it had.
    if (a.emit_cRegTrib) c.emit_cRegTrib = *a.emit_cRegTrib;
}

void TSATComponentes::ConfigArquivos(const TAjustesSAT& a) {
    TVIVaSATConfigArquivos& c = VIVaSAT1.ConfigArquivos();
    c.SalvarCFe = a.SalvarCFe;
    c.SalvarCFeCanc = a.SalvarCFeCanc;
    c.SalvarEnvio = a.SalvarEnvio;
    c.SepararPorCNPJ = a.SepararPorCNPJ;
    c.SetSepararPorMes(a.SepararPorMes);
    c.SetPastaCFeVenda(a.PastaCFeVenda);
    // Cancellations share the sales folder; the file prefixes AD and ADC from the constructor tell
    // them apart.
    c.SetPastaCFeCancelamento(a.PastaCFeVenda);
    c.SetPastaEnvio(a.PastaEnvio);
    VIVaSAT1.CFe().IdentarXML = a.IdentarXML;
    VIVaSAT1.CFe().TamanhoIdentacao = a.TamanhoIdentacao;
}

void TSATComponentes::Inicializar() { VIVaSAT1.Inicializar(); }

void TSATComponentes::ExtratoESCPOS(TVIVaPosPrinter& impressora, bool ImprimeEmUmaLinha) {
    TVIVaSATExtratoESCPOS& e = VIVaSATExtratoESCPOS1;
    e.DefinirPosPrinter(&impressora);
    e.ImprimeEmUmaLinha = ImprimeEmUmaLinha;
    e.ImprimeDescAcrescItem = false;
    e.UsaCodigoEanImpressao = true;
    VIVaSAT1.SetExtrato(&e);
}

void TSATComponentes::ExtratoFortes(const std::string& PrinterName, const std::string& Logo) {
    TVIVaSATExtratoFortes& e = VIVaSATExtratoFortes1;
    e.PrinterName = PrinterName;
    // An empty path still sets a logo, an empty one, so a picture from an earlier call does not
    // stay.
    e.SetPictureLogo(Logo.empty() ? TVIVaSATExtratoLogo() : TVIVaSATExtratoLogo::DoArquivo(Logo));
    VIVaSAT1.SetExtrato(&e);
}

std::string TSATComponentes::ImpressaoFiscalMFe(TVIVaPosPrinter& impressora) {
    if (VIVaSAT1.CFe().infCFe.ID.empty()) return {};
    // The capture reads the current link before the swap below; the guard puts it back on return
    // and also when the printing throws.
    TAoSair devolver([this, ligado = VIVaSAT1.Extrato()] { VIVaSAT1.SetExtrato(ligado); });
    // A printer already set by ExtratoESCPOS is kept.
    if (!VIVaSATExtratoESCPOS1.PosPrinter()) VIVaSATExtratoESCPOS1.DefinirPosPrinter(&impressora);
    VIVaSAT1.SetExtrato(&VIVaSATExtratoESCPOS1);
    return VIVaSATExtratoESCPOS1.GerarImpressaoFiscalMFe();
}

void TSATComponentes::LimparSoftwareHouseSite() {
    // Only the receipt linked at this moment is cleared, so the call has an effect only after one
    // has been linked.
    if (TVIVaSATExtratoClass* e = VIVaSAT1.Extrato()) {
        e->SoftwareHouse.clear();
        e->Site.clear();
    }
}

}  // namespace pdv
