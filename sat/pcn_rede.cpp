/*
 * Moves the network configuration between a TRede, its XML text and a file. AsXMLString and
 * SetAsXMLString each build a short-lived writer or reader on the object itself, and the file
 * methods go through those two, so strings and files follow one path. Each code table serves both
 * writing and reading, so the two directions cannot drift apart.
 */
#include "sat/pcn_rede.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fiscal_core/pcn_conversao.h"
#include "platform/arquivos.h"
#include "sat/pcn_rede_r.h"
#include "sat/pcn_rede_w.h"

namespace pdv {

namespace {

constexpr ParCodigo<TTipoInterface> kTiposInterface[] = {
    {"ETHE", TTipoInterface::infETHE},
    {"WIFI", TTipoInterface::infWIFI},
};

// The empty code belongs to segNONE, so an open network is written with no security text and an
// empty element reads back as segNONE.
constexpr ParCodigo<TSegSemFio> kSegurancas[] = {
    {"", TSegSemFio::segNONE},
    {"WEP", TSegSemFio::segWEP},
    {"WPA", TSegSemFio::segWPA},
    {"WPA2", TSegSemFio::segWPA2},
    {"WPAPERSONAL", TSegSemFio::segWPA_PERSONAL},
    {"WPAENTERPRISE", TSegSemFio::segWPA_ENTERPRISE},
};

constexpr ParCodigo<TTipoLan> kTiposLan[] = {
    {"DHCP", TTipoLan::lanDHCP},
    {"PPPoE", TTipoLan::lanPPPoE},
    {"IPFIX", TTipoLan::lanIPFIX},
};

}  // namespace

std::string TipoInterfaceParaTexto(TTipoInterface t) { return EnumeradoParaTexto(t, kTiposInterface); }
TTipoInterface TextoParaTipoInterface(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kTiposInterface);
}
std::string SegSemFioParaTexto(TSegSemFio t) { return EnumeradoParaTexto(t, kSegurancas); }
TSegSemFio TextoParaSegSemFio(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kSegurancas); }
std::string TipoLanParaTexto(TTipoLan t) { return EnumeradoParaTexto(t, kTiposLan); }
TTipoLan TextoParaTipoLan(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kTiposLan); }

// The text is returned whether or not alerts were raised; a caller who wants them must run a
// TRedeW itself.
std::string TRede::AsXMLString() {
    TRedeW w(*this);
    w.Opcoes().IdentarXML = true;
    w.Opcoes().TamanhoIdentacao = 3;
    w.GerarXml();
    return w.Gerador().ArquivoFormatoXML;
}

void TRede::SetAsXMLString(const std::string& AValue) {
    TRedeR r(*this);
    r.Leitor().Arquivo = AValue;
    r.LerXml();
}

bool TRede::LoadFromFile(const std::string& AFileName) {
    SetAsXMLString(LerArquivoTexto(AFileName));
    return true;
}

bool TRede::SaveToFile(const std::string& AFileName, bool) {
    // The file exists with mode 0600 before its content is written: the
    // writer keeps an existing file's mode.
    const int fd = ::open(AFileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // The mode passed to open applies only to a file it creates, so fchmod also tightens one that
    // already exists before the passwords go in. A failed open is left for GravarArquivo to meet
    // on the same path.
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    GravarArquivo(AFileName, AsXMLString());
    return true;
}

}  // namespace pdv
