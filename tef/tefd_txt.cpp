/*
 * Configures the clients that exchange text files with a payment manager. Each constructor
 * supplies its type, name and default paths to TVIVaTEFDClassTXT, which installs the exchange-file
 * response and stores them through the setters; the exchange itself is inherited. Auttar alone
 * differs in behaviour: it works out its program path from the environment and adds a field to
 * some requests before the base finishes them. The functions at the end create the clients for a
 * given owner.
 */
#include "tef/tefd_txt.h"

#include <cstdlib>

#include "platform/texto.h"
#include "tef/tefd.h"
#include "tef/tefd_clientes.h"
#include "tef/tefd_resp_txt.h"

namespace pdv {

// Five of the parameters are paths of the same type, so a swapped pair compiles: the order is
// request, answer, status, temporary file, program. They are only defaults, passed through the
// setters.
TVIVaTEFDClassTXT::TVIVaTEFDClassTXT(TVIVaTEFD& dono, TVIVaTEFDTipo tipo, const std::string& nome,
                                     const std::string& req, const std::string& resp, const std::string& sts,
                                     const std::string& temp, const std::string& exe)
    : TVIVaTEFDClass(&dono) {
    SubstituirResp(std::make_unique<TVIVaTEFDRespTXT>());
    SetTipo(tipo);
    SetName(nome);
    SetArqReq(req);
    SetArqResp(resp);
    SetArqSTS(sts);
    SetArqTmp(temp);
    SetGPExeName(exe);
}

// The usual layout: the request and its temporary file share the req folder, while the answer and
// the status share resp and differ only in extension.
TVIVaTEFDDial::TVIVaTEFDDial(TVIVaTEFD& dono)
    : TVIVaTEFDClassTXT(dono, TVIVaTEFDTipo::gpTefDial, "TEF_DIAL", "C:\\TEF_DIAL\\req\\intpos.001",
                        "C:\\TEF_DIAL\\resp\\intpos.001", "C:\\TEF_DIAL\\resp\\intpos.sts",
                        "C:\\TEF_DIAL\\req\\intpos.tmp", "C:\\TEF_DIAL\\tef_dial.exe") {}

TVIVaTEFDDisc::TVIVaTEFDDisc(TVIVaTEFD& dono)
    : TVIVaTEFDClassTXT(dono, TVIVaTEFDTipo::gpTefDisc, "TEF_Disc", "C:\\TEF_Disc\\req\\intpos.001",
                        "C:\\TEF_Disc\\resp\\intpos.001", "C:\\TEF_Disc\\resp\\intpos.sts",
                        "C:\\TEF_Disc\\req\\intpos.tmp", "C:\\TEF_Disc\\tef_Disc.exe") {}

TVIVaTEFDHiper::TVIVaTEFDHiper(TVIVaTEFD& dono)
    : TVIVaTEFDClassTXT(dono, TVIVaTEFDTipo::gpHiperTef, "HiperTEF", "C:\\HiperTEF\\req\\IntPos.001",
                        "C:\\HiperTEF\\resp\\IntPos.001", "C:\\HiperTEF\\resp\\IntPos.sts",
                        "c:\\HiperTEF\\req\\IntPos.tmp", "C:\\HiperTEF\\HiperTEF.exe") {}

TVIVaTEFDGpu::TVIVaTEFDGpu(TVIVaTEFD& dono)
    : TVIVaTEFDClassTXT(dono, TVIVaTEFDTipo::gpTefGpu, "TEF_GPU", "C:\\TEF_GPU\\req\\intpos.001",
                        "C:\\TEF_GPU\\resp\\intpos.001", "C:\\TEF_GPU\\resp\\intpos.sts",
                        "C:\\TEF_GPU\\req\\intpos.tmp", "C:\\TEF_GPU\\GPU.exe") {}

// All four exchange files sit in one folder here, so their names, not their folders, tell them
// apart.
TVIVaTEFDGoodCard::TVIVaTEFDGoodCard(TVIVaTEFD& dono)
    : TVIVaTEFDClassTXT(dono, TVIVaTEFDTipo::gpGoodCard, "GoodCard", "C:\\good\\getreq.dat",
                        "C:\\good\\getresp.dat", "C:\\good\\getstat.dat", "C:\\good\\gettemp.dat",
                        "C:\\good\\GETGoodMed.exe") {}

// The answer folder is "rsp", not "resp", and the program has its own bin folder.
TVIVaTEFDFoxWin::TVIVaTEFDFoxWin(TVIVaTEFD& dono)
    : TVIVaTEFDClassTXT(dono, TVIVaTEFDTipo::gpFoxWin, "FwTEF", "C:\\FwTEF\\req\\intpos.001",
                        "C:\\FwTEF\\rsp\\intpos.001", "C:\\FwTEF\\rsp\\intpos.sts",
                        "C:\\FwTEF\\req\\intpos.tmp", "C:\\FwTEF\\bin\\FwTEF.exe") {}

TVIVaTEFDPetroCard::TVIVaTEFDPetroCard(TVIVaTEFD& dono)
    : TVIVaTEFDClassTXT(dono, TVIVaTEFDTipo::gpPetrocard, "PetroCard", "C:\\CardTech\\req\\intpos.001",
                        "C:\\CardTech\\resp\\intpos.001", "C:\\CardTech\\resp\\intpos.sts",
                        "C:\\CardTech\\req\\intpos.tmp", "C:\\CardTech\\sac.exe") {}

TVIVaTEFDCrediShop::TVIVaTEFDCrediShop(TVIVaTEFD& dono)
    : TVIVaTEFDClassTXT(dono, TVIVaTEFDTipo::gpCrediShop, "CrediShop", "C:\\tef_cshp\\req\\intpos.001",
                        "C:\\tef_cshp\\resp\\intpos.001", "C:\\tef_cshp\\resp\\intpos.sts",
                        "C:\\tef_cshp\\req\\intpos.tmp", "C:\\tef_cshp\\vpos_tef.exe") {}

// This manager uses tx and rx folders, and its status file ends in ".ok" instead of ".sts".
TVIVaTEFDConvCard::TVIVaTEFDConvCard(TVIVaTEFD& dono)
    : TVIVaTEFDClassTXT(dono, TVIVaTEFDTipo::gpConvCard, "ConvCard", "C:\\ger_convenio\\tx\\crtsol.001",
                        "C:\\ger_convenio\\rx\\crtsol.001", "C:\\ger_convenio\\rx\\crtsol.ok",
                        "C:\\ger_convenio\\tx\\crtsol.tmp", "C:\\ger_convcard\\convcard.exe") {}

// ProgramaPadrao runs while the base's arguments are being evaluated, before the base exists, so
// it must not use any state of the object; it reads only the environment.
TVIVaTEFDAuttar::TVIVaTEFDAuttar(TVIVaTEFD& dono)
    : TVIVaTEFDClassTXT(dono, TVIVaTEFDTipo::gpTefAuttar, "TEFAuttar", "C:\\Auttar_TefIP\\req\\intpos.001",
                        "C:\\Auttar_TefIP\\resp\\intpos.001", "C:\\Auttar_TefIP\\resp\\intpos.sts",
                        "C:\\Auttar_TefIP\\req\\intpos.tmp", ProgramaPadrao()) {}

// Builds the default program path from the first Program Files variable that is set, or from a
// fixed path when neither is.
std::string TVIVaTEFDAuttar::ProgramaPadrao() {
    auto ler = [](const char* nome) {
        const char* v = std::getenv(nome);
        // getenv gives null for a variable that is not set; building a string from null is
        // undefined, so it is read as empty. A value of blanks alone also counts as unset after
        // the trim.
        return Trim(v ? v : "");
    };
    // The x86 variable comes first because 64-bit Windows keeps 32-bit programs there; 32-bit
    // Windows does not define it, which is when the second one serves.
    std::string pasta = ler("ProgramFiles(x86)");
    if (pasta.empty()) pasta = ler("ProgramFiles");
    if (pasta.empty()) return "C:\\Program Files (x86)\\Auttar\\IntegradorTEF-IP.exe";
    // A folder of this system keeps its own separator.
    if (pasta.front() == '/') return pasta + "/Auttar/IntegradorTEF-IP.exe";
    // "D:\Programs" gives "D:\Programs\Auttar\IntegradorTEF-IP.exe".
    return pasta + "\\Auttar\\IntegradorTEF-IP.exe";
}

// Adds field 99-000 to a payment or confirmation request when the sale already has pending
// responses. The first CRT of a sale, with an empty list, goes out without it; a second card's CRT
// carries "1".
void TVIVaTEFDAuttar::FinalizarRequisicao() {
    // Checked first, because the header read next is meaningful only for a request that has been
    // started.
    ExigirRequisicaoIniciada();
    const std::string header = Req().Header();
    if ((header == "CRT" || header == "CNF") && !Dono().RespostasPendentes().Empty())
        Req().GravaInformacao(99, 0, "1");
    // Must come last: the base finishes the request, so a field written after this call would miss
    // it.
    TVIVaTEFDClass::FinalizarRequisicao();
}

// Each factory returns an object created with new and keeps no pointer to it, so whoever receives
// it is responsible for its lifetime. The shared signature lets a caller treat all of them alike.
TVIVaTEFDClass* CriarTEFDial(TVIVaTEFD& dono) { return new TVIVaTEFDDial(dono); }
TVIVaTEFDClass* CriarTEFAuttar(TVIVaTEFD& dono) { return new TVIVaTEFDAuttar(dono); }
TVIVaTEFDClass* CriarTEFDisc(TVIVaTEFD& dono) { return new TVIVaTEFDDisc(dono); }
TVIVaTEFDClass* CriarTEFHiper(TVIVaTEFD& dono) { return new TVIVaTEFDHiper(dono); }
TVIVaTEFDClass* CriarTEFGPU(TVIVaTEFD& dono) { return new TVIVaTEFDGpu(dono); }
TVIVaTEFDClass* CriarTEFGood(TVIVaTEFD& dono) { return new TVIVaTEFDGoodCard(dono); }
TVIVaTEFDClass* CriarTEFFoxWin(TVIVaTEFD& dono) { return new TVIVaTEFDFoxWin(dono); }
TVIVaTEFDClass* CriarTEFPetrocard(TVIVaTEFD& dono) { return new TVIVaTEFDPetroCard(dono); }
TVIVaTEFDClass* CriarTEFCrediShop(TVIVaTEFD& dono) { return new TVIVaTEFDCrediShop(dono); }
TVIVaTEFDClass* CriarTEFConvCard(TVIVaTEFD& dono) { return new TVIVaTEFDConvCard(dono); }

}  // namespace pdv
