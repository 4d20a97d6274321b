// The component base of the device and document components: owner and owned
// components, name, removal notices between linked components, and the log
// event with the one routine that appends a component's log line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pdv {

enum TOperation { opInsert, opRemove };

class TVIVaComponent {
  public:
    // An owned component is destroyed with its owner.
    explicit TVIVaComponent(TVIVaComponent* AOwner = nullptr);
    virtual ~TVIVaComponent();
    TVIVaComponent(const TVIVaComponent&) = delete;
    TVIVaComponent& operator=(const TVIVaComponent&) = delete;

    TVIVaComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& nome) { FName = nome; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TVIVaComponent* Components(int i) const { return FComponents.at(static_cast<size_t>(i)); }

    // `AComponent` gets TratarNotificacao(this, opRemove) when this component
    // goes (and this one when it goes).
    void FreeNotification(TVIVaComponent* AComponent);
    void RemoveFreeNotification(TVIVaComponent* AComponent);

  protected:
    // The removal notice. The component named may be in its destructor: only
    // its address is meaningful, so a link is compared by identity. The base
    // drops it from the notice list and passes the notice to owned components;
    // overrides call it first.
    virtual void TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation);

  private:
    void InserirComponente(TVIVaComponent* c);
    void RemoverComponente(TVIVaComponent* c);

    TVIVaComponent* FOwner = nullptr;
    std::string FName;
    std::vector<TVIVaComponent*> FComponents;
    std::vector<TVIVaComponent*> FFreeNotifies;
};

// The log event: a handler that sets Tratado keeps the line out of the
// component's log file (Tratado is false on entry).
using TVIVaGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

// The timestamp forms of the component families' log lines.
enum class TCarimboLog {
    Nenhum,       // the line as it is
    Dispositivo,  // "-- dd/mm hh:nn:ss:zzz " + line
    Traco,        // "-- dd/mm hh:nn:ss:zzz - " + line
    Ano,          // "dd/mm/yy hh:nn:ss:zzz - " + line
};

// Control bytes as the component logs show them: "[ESC]", "[LF]", "[27]"...
std::string TraduzirBytesLegiveis(const std::string& bytes);

// Appends the stamped line and CR LF to `arqLog` (nothing when it is empty);
// write failures are ignored, the log never stops a command.
void GravarLinhaLog(const std::string& arqLog, const std::string& linha, TCarimboLog carimbo);
// Offers the line to `evento` first; unless it handled it, GravarLinhaLog.
void GravarLinhaLog(const TVIVaGravarLog& evento, const std::string& arqLog, const std::string& linha,
                    TCarimboLog carimbo);

}  // namespace pdv
