// config.ini, the terminal's own settings: the database address and login
// (CONFIG), the register number and the weighed-item barcode mask (CAIXA),
// the scale (BALANCA). Every property reads the file again, so an edit is
// seen at the next read; the program never writes it.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "platform/ini.h"
#include "printing/balanca_modelo.h"

namespace pdv {

class TConfigIni;

class TConfigIniBase {
  public:
    explicit TConfigIniBase(TConfigIni& ini) : FIni(ini) {}

  protected:
    TConfigIni& FIni;  // not owned
};

// Section CONFIG.
class TConfigIniDatabase : public TConfigIniBase {
  public:
    using TConfigIniBase::TConfigIniBase;
    std::string Servidor() const;
    std::string dbMySQL() const;
    std::string PortaMySQL() const;
    std::string Usuario() const;
    // The first read logs a warning when the file can be read by group or others.
    std::string Senha() const;

  private:
    mutable std::atomic<bool> permissoesVistas_{false};
};

// Section CAIXA.
class TConfigIniCaixa : public TConfigIniBase {
  public:
    using TConfigIniBase::TConfigIniBase;
    int NumeroCaixa() const;
    std::string MascaraBalanca() const;
    // The hash line of the supervisor password (see senha_supervisor.h);
    // empty when none is configured.
    std::string SenhaSupervisor() const;
};

// Section BALANCA.
class TConfigIniBalanca : public TConfigIniBase {
  public:
    using TConfigIniBase::TConfigIniBase;
    // A name that is no model (or none) reads balNenhum.
    TVIVaBALModelo Modelo() const;
    std::string Porta() const;
    int Velocidade() const;
    // The element of that name, letter case ignored; balNenhum when none.
    static TVIVaBALModelo StrToModeloBalanca(std::string_view nome);
};

class TConfigIni : public TIniFile {
  public:
    // Nothing is read or checked here.
    explicit TConfigIni(std::string arquivo);

    TConfigIniDatabase& Database() { return FDatabase; }
    TConfigIniCaixa& Caixa() { return FCaixa; }
    TConfigIniBalanca& Balanca() { return FBalanca; }

  private:
    TConfigIniDatabase FDatabase;
    TConfigIniCaixa FCaixa;
    TConfigIniBalanca FBalanca;
};

// The program's configuration object, on PathApp + "config.ini"; made on the
// first call, which main() makes before anything else.
TConfigIni& ConfigIni();

}  // namespace pdv
