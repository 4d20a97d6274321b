/*
 * Builds the "config" document from a TRede in one pass, appending to the generator that the class
 * owns. Three settings decide which optional blocks appear: the interface type, the LAN type and
 * the proxy mode. Values outside the chosen blocks are not written, so they are lost when the
 * document is read back into a model.
 */
#include "sat/pcn_rede_w.h"

namespace pdv {

bool TRedeW::GerarXml() {
    using enum TpcnTipoCampo;
    TGerador& g = FGerador;
    // The generator outlives the call, so its text and alerts are emptied first; the result then
    // speaks for this run alone.
    g.LayoutArquivoTXT.clear();
    g.ArquivoFormatoTXT.clear();
    g.ListaDeAlertas.clear();
    g.ArquivoFormatoXML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    if (g.Opcoes.IdentarXML) g.ArquivoFormatoXML += "\r\n";

    const TRede& r = FRede;
    g.wGrupo("config");
    g.wCampo(tcStr, "C01", "tipoInter", 1, 4, 1, TipoInterfaceParaTexto(r.tipoInter),
             "Tipo de interface de rede utilizada pelo Equipamento");
    // The wireless fields go out for infWIFI alone; an SSID left in a wired model is ignored.
    if (r.tipoInter == TTipoInterface::infWIFI) {
        g.wCampo(tcStr, "C02", "SSID", 1, 32, 0, r.SSID, "Nome da rede sem fio do estabelecimento");
        g.wCampo(tcStr, "C03", "seg", 1, 25, 0, SegSemFioParaTexto(r.seg),
                 "Se a rede sem fio possui algum tipo de segurança");
        g.wCampo(tcStr, "C04", "codigo", 1, 64, 0, r.codigo, "Frase ou chave de acesso à rede sem fio");
    }
    g.wCampo(tcStr, "C05", "tipoLan", 1, 8, 1, TipoLanParaTexto(r.tipoLan), "Tipo de Rede LAN utilizada");
    // DHCP matches neither branch. A wired DHCP model without proxy therefore yields just
    // tipoInter, tipoLan and proxy.
    if (r.tipoLan == TTipoLan::lanPPPoE) {
        g.wCampo(tcStr, "C11", "usuario", 1, 64, 0, r.usuario,
                 "Se a rede necessitar de usuário para obtenção do endereço IP");
        g.wCampo(tcStr, "C12", "senha", 1, 64, 0, r.senha,
                 "Se a rede necessitar de senha para obtenção do endereço IP");
    } else if (r.tipoLan == TTipoLan::lanIPFIX) {
        g.wCampo(tcStr, "C06", "lanIP", 1, 15, 0, r.lanIP, "Endereço IP");
        g.wCampo(tcStr, "C07", "lanMask", 1, 15, 0, r.lanMask, "Máscara de sub-rede");
        g.wCampo(tcStr, "C08", "lanGW", 1, 15, 0, r.lanGW, "Gateway Padrão");
        g.wCampo(tcStr, "C09", "lanDNS1", 1, 15, 0, r.lanDNS1, "DNS preferencial");
        g.wCampo(tcStr, "C10", "lanDNS2", 1, 15, 0, r.lanDNS2, "DNS alternativo");
    }
    g.wCampo(tcInt, "C13", "proxy", 1, 1, 1, r.proxy,
             "0= Não usa proxy, 1= Proxy com configuração, 2= Proxy transparente");
    // Both proxy modes, 1 and 2, carry the server fields; with 0 the document ends after "proxy".
    if (r.proxy > 0) {
        g.wCampo(tcStr, "C14", "proxy_ip", 1, 15, 0, r.proxy_ip, "Endereço IP do Servidor Proxy");
        g.wCampo(tcInt, "C15", "proxy_porta", 1, 5, 0, r.proxy_porta, "Porta TCP do Servidor Proxy");
        g.wCampo(tcStr, "C16", "proxy_user", 1, 64, 0, r.proxy_user,
                 "Se o proxy necessitar de usuário para navegação");
        g.wCampo(tcStr, "C17", "proxy_senha", 1, 64, 0, r.proxy_senha,
                 "Se o proxy necessitar de senha para navegação");
    }
    g.wGrupo("/config");
    return g.ListaDeAlertas.empty();
}

}  // namespace pdv
