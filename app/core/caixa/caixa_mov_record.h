// A cash opening: one row of TB_CAIXA_MOVIMENTO (register, operator, shift
// and opening date), open ("A") until it is closed ("F"). The program keeps
// one process-wide record of the current cash opening, CaixaMovAtual(): the
// sale screen sells, supplies and withdraws only while it says open.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

class ECaixaMovRecord : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TCaixaMovRecord {
    int Id_Caixa_Movimento = 0;
    int Id_Operador = 0;
    int Id_Caixa = 0;
    int Id_Turno = 0;
    TDateTime Data_Abertura;  // date only
    TDateTime Data_Fechamento;
    std::string Situacao;  // "A" open, "F" closed
    bool IsCaixaAberto = false;
    Currency Vl_FundoCaixa;  // the opening float entered in the dialog
    std::string Nome_Operador;

    // Situation "A", not open.
    void Clear();
    // The row of these four values (the date compared as a date): found, the
    // record takes it, is open and has the operator's name; not found, the
    // record is cleared and not open.
    void GetCaixaMovById(int AId_Caixa, int AId_Operador, int AId_Turno, TDateTime AData_Abertura);
    // Inserts an open row from the record's register, operator, shift and
    // date under the next id, taken in the inserting transaction; the record
    // is then open with the operator's name. A failure leaves the id 0 and
    // raises "Ocorreu o seguinte erro ao gravar a abertura de caixa:" + the cause.
    void AbreNovoCaixa();
    // Closes the record's row with today's date; the record is then not open.
    // A failure keeps the record as it was and raises "Ocorreu o seguinte erro
    // ao gravar o fechamento de caixa:" + the cause.
    void FecharCaixaAberto();
    // Nome_Operador from TB_OPERADOR (EOperadorRecord when no such operator).
    void GetNomeOperador(int AId_Operador);
};

// The current cash opening of the program, all empty at start.
TCaixaMovRecord& CaixaMovAtual();

}  // namespace pdv
