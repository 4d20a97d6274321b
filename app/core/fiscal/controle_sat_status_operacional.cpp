/*
 * Asks the SAT for its operating status and turns the answer into lines of text for the dialog.
 * FormShow makes the query and stores either the formatted report or the raw answer in linhas_,
 * which Texto joins for display. LinhasStatus is static and does no query of its own, so the
 * component must already hold the status it is to format.
 */
#include "app/core/fiscal/controle_sat_status_operacional.h"

#include "platform/data_hora.h"
#include "platform/texto.h"
#include "sat/viva_sat.h"

namespace pdv {

namespace {

constexpr const char* kTracos = "---------------------------------------------------------";

// In this format "nn" stands for the minutes, because "mm" is taken by the month.
std::string DataHora(TDateTime d) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", d); }
std::string Data(TDateTime d) { return FormatDateTime("dd/mm/yyyy", d); }

}  // namespace

TControleSatStatusOperacional::TControleSatStatusOperacional(TVIVaSAT& sat, ITEFAguardar& aguardar)
    : sat_(sat), aguardar_(aguardar) {}

std::string TControleSatStatusOperacional::Texto() const { return JuntarTexto(linhas_, "\n"); }

void TControleSatStatusOperacional::FormShow() {
    // Emptied before the query, so an exception during it leaves no lines of an earlier status
    // behind.
    linhas_.clear();
    TAguardarEscopo janela(aguardar_, "Consultando SAT...");
    sat_.ConsultarStatusOperacional();
    if (sat_.Resposta().codigoDeRetorno() == 10000)
        linhas_ = LinhasStatus(sat_);
    else
        linhas_ = {sat_.Resposta().RetornoStr()};
}

std::vector<std::string> TControleSatStatusOperacional::LinhasStatus(TVIVaSAT& sat) {
    const TVIVaSATStatus& s = sat.Status();
    const TRede& r = sat.Rede();
    // Labels are padded with dots to 17 characters before the colon, which lines the values up in
    // a fixed-pitch face. A new label should keep that width.
    std::vector<std::string> l = {
        "DADOS GERAIS",
        kTracos,
        "Número de Série..: " + s.NSERIE,
        "MAC..............: " + s.LAN_MAC,
        "Status Rede......: " + TVIVaSATStatus::StatusLanToStr(s.STATUS_LAN),
        "Nível Bateria....: " + TVIVaSATStatus::NivelBateriaToStr(s.NIVEL_BATERIA),
        "Memoria Total....: " + s.MT_TOTAL,
        "Memoria Usada....: " + s.MT_USADA,
        "Data/Hora Atual..: " + DataHora(s.DH_ATUAL),
        "Versao SB........: " + s.VER_SB,
        "Versao Layout....: " + s.VER_LAYOUT,
        "Ultimo CFe.......: " + s.ULTIMO_CFe,
        "Lista Inicial....: " + s.LISTA_INICIAL,
        "Lista Final......: " + s.LISTA_FINAL,
        "Data/Hora CFe....: " + DataHora(s.DH_CFe),
        "Data/Hora Ult....: " + DataHora(s.DH_ULTIMA),
        "DH Emissao Cert..: " + Data(s.CERT_EMISSAO),
        "DH Vencim Cert...: " + Data(s.CERT_VENCIMENTO),
        "Estado Operacao..: " + TVIVaSATStatus::EstadoOperacaoToStr(s.ESTADO_OPERACAO),
        "",
        "",
        "CONECTIVIDADE",
        kTracos,
        "Tipo de Interface: " + TipoInterfaceParaTexto(r.tipoInter),
    };
    // The wireless and cable settings exclude each other, so the address lines are left out for a
    // wireless interface.
    if (r.tipoInter == TTipoInterface::infWIFI) {
        l.push_back("SSID.............: " + r.SSID);
        l.push_back("Segurança........: " + SegSemFioParaTexto(r.seg));
        // The std::string is needed because the literal and kMascara are both character pointers,
        // which cannot be added together.
        l.push_back(std::string("Código...........: ") + kMascara);
    } else {
        l.push_back("Tipo.............: " + TipoLanParaTexto(r.tipoLan));
        l.push_back("IP...............: " + r.lanIP);
        l.push_back("Mascara..........: " + r.lanMask);
        l.push_back("Gateway..........: " + r.lanGW);
        l.push_back("DNS 1............: " + r.lanDNS1);
        l.push_back("DNS 2............: " + r.lanDNS2);
        // The user and password lines appear for PPPoE alone; other cable types end with the DNS
        // lines.
        if (r.tipoLan == TTipoLan::lanPPPoE) {
            l.push_back("Usuário..........: " + r.usuario);
            l.push_back(std::string("Senha............: ") + kMascara);
        }
    }
    l.insert(l.end(), {"", "", "PROXY", kTracos});
    // This test and the next one complement each other: 0 gives "Não" and no further lines, while
    // 1 gives "Sim" followed by host, port, user and masked password.
    l.push_back(std::string("Utiliza Proxy....: ") + (r.proxy < 1 ? "Não" : "Sim"));
    if (r.proxy > 0) {
        l.push_back("Host.............: " + r.proxy_ip);
        l.push_back("Porta............: " + std::to_string(r.proxy_porta));
        l.push_back("Usuário..........: " + r.proxy_user);
        l.push_back(std::string("Senha............: ") + kMascara);
    }
    return l;
}

}  // namespace pdv
