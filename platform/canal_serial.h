// Serial port over termios: open by name, line settings, modem lines, writes
// bounded by a dead-lock time-out and the reads of TCanalBytes.
#pragma once

#include <termios.h>

#include <string>

#include "platform/canal_bytes.h"

namespace pdv {

class TCanalSerial : public TCanalBytes {
  public:
    // Longest wait, in ms, for the port to take the bytes of one Enviar.
    int DeadlockTimeout = 60000;

    // Opens the device without waiting for carrier and without becoming its
    // controlling terminal; raw mode, 9600 8N1, until Configurar.
    void Conectar(const std::string& porta);
    // `paridade` one of "NOEMS"; `stop` 0, 1, 2 for one, one and a half, two bits.
    void Configurar(int baud, int bits, char paridade, int stop, bool softflow, bool hardflow);
    void SetRTS(bool ligado);
    void SetDTR(bool ligado);
    bool CTS();
    bool DSR();
    // Bytes the port took before the dead-lock time-out ended.
    int Enviar(const std::string& dados);
    // Discards what waits in both directions.
    void Limpar();

  private:
    void Linha(int bit, bool ligado, const char* nome);
    bool LerLinha(int bit, const char* nome);
};

// The line settings as termios flags, in raw mode; false for data bits
// outside 5..8 or a parity other than "NOEMS".
bool MontarTermios(termios& t, int bits, char paridade, int stop, bool softflow, bool hardflow);

// Sets a baud rate termios has no constant for (termios2, BOTHER); in a
// translation unit of its own since its kernel header clashes with <termios.h>.
// Returns 0 or the errno of the failure.
int DefinirBaudLivre(int fd, int baud);

}  // namespace pdv
