/*
 * Reads the terminal's settings by forwarding each getter to the ini object with its section, key
 * and fallback value. The three section objects keep no copy of a setting, only a reference to the
 * TConfigIni that contains them, so they live exactly as long as it does. The password getter has
 * one extra step, a check of the file's permissions, remembered in a flag.
 */
#include "app/core/aplicacao/config_ini.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/arquivos.h"
#include "platform/log.h"

namespace pdv {

// The sections receive *this while the object is still being built; that works because their
// constructor only binds the reference and calls nothing on it.
TConfigIni::TConfigIni(std::string arquivo)
    : TIniFile(std::move(arquivo)), FDatabase(*this), FCaixa(*this), FBalanca(*this) {}

TConfigIni& ConfigIni() {
    static TConfigIni ini(PathApp() + "config.ini");
    return ini;
}

std::string TConfigIniDatabase::Servidor() const {
    return FIni.ReadString("CONFIG", "servidor", "localhost");
}
std::string TConfigIniDatabase::dbMySQL() const { return FIni.ReadString("CONFIG", "dbmysql", "nome_db"); }
std::string TConfigIniDatabase::PortaMySQL() const { return FIni.ReadString("CONFIG", "portamysql", "3306"); }
std::string TConfigIniDatabase::Usuario() const {
    return FIni.ReadString("CONFIG", "username", "adminbrivo");
}

// The password stays readable in the file, as older installations have it;
// the file should be readable by the program's user alone.
std::string TConfigIniDatabase::Senha() const {
    // exchange returns the old value, so one caller alone gets false and does the check, even with
    // several threads. The flag is set before stat, so a failed stat is not tried again.
    if (!permissoesVistas_.exchange(true)) {
        struct stat st;
        if (stat(FIni.FileName().c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH))) {
            char modo[8];
            // Masked with 07777 the mode has at most four octal digits, so a file of mode 0644
            // prints "0644" and fits modo with its terminator.
            std::snprintf(modo, sizeof modo, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            GravarLog("Aviso: o arquivo " + FIni.FileName() +
                      " guarda a senha do banco de dados e pode ser lido " +
                      "por outros usuários (permissões " + modo +
                      "); restrinja-o ao usuário do programa (chmod 600).");
        }
    }
    return FIni.ReadString("CONFIG", "password", "");
}

int TConfigIniCaixa::NumeroCaixa() const { return FIni.ReadInteger("CAIXA", "numero_caixa", 1); }
std::string TConfigIniCaixa::MascaraBalanca() const {
    return FIni.ReadString("CAIXA", "MascaraBalanca", "2CCCCCTTTTTTDV");
}
std::string TConfigIniCaixa::SenhaSupervisor() const {
    return FIni.ReadString("CAIXA", "SenhaSupervisor", "");
}

TVIVaBALModelo TConfigIniBalanca::StrToModeloBalanca(std::string_view nome) {
    return ElementoPorNome<TVIVaBALModelo>(nome).value_or(TVIVaBALModelo::balNenhum);
}

TVIVaBALModelo TConfigIniBalanca::Modelo() const {
    return StrToModeloBalanca(FIni.ReadString("BALANCA", "Modelo", "balNenhum"));
}
std::string TConfigIniBalanca::Porta() const { return FIni.ReadString("BALANCA", "Porta", "COM1"); }
int TConfigIniBalanca::Velocidade() const { return FIni.ReadInteger("BALANCA", "Baudrate", 4800); }

}  // namespace pdv
