/*
 * Keeps components in an ownership tree and in mutual notification lists, so that the destruction
 * of one reaches its partners and its owner's other children as opRemove. Apart from that, it
 * writes log lines, with unprintable bytes made readable, to an event handler or a file.
 */
#include "platform/componente.h"

#include <algorithm>
#include <mutex>

#include "platform/arquivos.h"
#include "platform/relogio.h"

namespace pdv {

namespace {

void Retirar(std::vector<TVIVaComponent*>& v, TVIVaComponent* c) {
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}

std::mutex g_muLog;

}  // namespace

TVIVaComponent::TVIVaComponent(TVIVaComponent* AOwner) {
    if (AOwner) AOwner->InserirComponente(this);
}

// Each partner drops this component from its list before it is told, so no list keeps a dead
// pointer. Deleting an owned component calls RemoverComponente on this one, which shortens
// FComponents and so ends the second loop.
TVIVaComponent::~TVIVaComponent() {
    // Partners first, then owned components, then the owner, as the original
    // platform does.
    while (!FFreeNotifies.empty()) {
        TVIVaComponent* c = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        Retirar(c->FFreeNotifies, this);
        c->TratarNotificacao(this, opRemove);
    }
    while (!FComponents.empty()) delete FComponents.back();
    if (FOwner) FOwner->RemoverComponente(this);
}

void TVIVaComponent::InserirComponente(TVIVaComponent* c) {
    FComponents.push_back(c);
    c->FOwner = this;
}

// The child leaves the list before the notice goes out, so the notice reaches only the remaining
// children.
void TVIVaComponent::RemoverComponente(TVIVaComponent* c) {
    Retirar(FComponents, c);
    c->FOwner = nullptr;
    TratarNotificacao(c, opRemove);
}

// The link is entered on both sides, once each, so whichever component dies first can tell the
// other.
void TVIVaComponent::FreeNotification(TVIVaComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
}

void TVIVaComponent::RemoveFreeNotification(TVIVaComponent* AComponent) {
    if (!AComponent) return;
    Retirar(FFreeNotifies, AComponent);
    Retirar(AComponent->FFreeNotifies, this);
}

void TVIVaComponent::TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent) Retirar(FFreeNotifies, AComponent);
    // Children may remove themselves while handling the notice.
    for (size_t i = FComponents.size(); i-- > 0;) {
        // A handler may have removed several children: if two of three go while i is 2, the next i
        // is 1 with one child left, and is skipped.
        if (i >= FComponents.size()) continue;
        if (FComponents[i] != AComponent) FComponents[i]->TratarNotificacao(AComponent, Operation);
    }
}

std::string TraduzirBytesLegiveis(const std::string& bytes) {
    // 4, 7 and 11 have no name here: they print as their value.
    static const char* const nomes[32] = {
        "NUL",   "SOH",   "STX",   "ETX",   nullptr, "ENQ",   "ACK", nullptr, "BS",    "TAB",   "LF",
        nullptr, "FF",    "CR",    nullptr, nullptr, nullptr, "WAK", nullptr, nullptr, nullptr, "NAK",
        nullptr, nullptr, nullptr, nullptr, nullptr, "ESC",   "FS",  "GS",    nullptr, nullptr};
    std::string r;
    r.reserve(bytes.size());
    for (const char c : bytes) {
        // Unsigned, so that 0xE9 prints as "[233]" and is not taken for a negative index into
        // nomes.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b <= 126)
            r += c;
        else if (b < 32 && nomes[b] != nullptr)
            r += std::string("[") + nomes[b] + "]";
        else
            r += "[" + std::to_string(b) + "]";
    }
    return r;
}

void GravarLinhaLog(const std::string& arqLog, const std::string& linha, TCarimboLog carimbo) {
    if (arqLog.empty()) return;
    std::string s;
    switch (carimbo) {
        case TCarimboLog::Nenhum:
            break;
        case TCarimboLog::Dispositivo:
            s = "-- " + FormatDateTime("dd/mm hh:nn:ss:zzz", Agora()) + " ";
            break;
        case TCarimboLog::Traco:
            s = "-- " + FormatDateTime("dd/mm hh:nn:ss:zzz", Agora()) + " - ";
            break;
        case TCarimboLog::Ano:
            s = FormatDateTime("dd/mm/yy hh:nn:ss:zzz", Agora()) + " - ";
            break;
    }
    s += linha;
    s += "\r\n";
    try {
        // One lock for the whole process keeps lines from different threads apart. A failed write
        // is dropped, so that logging does not stop the caller's work.
        std::lock_guard l(g_muLog);
        AcrescentarArquivo(arqLog, s);
    } catch (...) {
    }
}

void GravarLinhaLog(const TVIVaGravarLog& evento, const std::string& arqLog, const std::string& linha,
                    TCarimboLog carimbo) {
    bool tratado = false;
    // The handler sees the bare line, without stamp; setting tratado keeps it out of the file.
    if (evento) evento(linha, tratado);
    if (!tratado) GravarLinhaLog(arqLog, linha, carimbo);
}

}  // namespace pdv
