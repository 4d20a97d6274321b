#include "fiscal_core/dfe_excecao.h"
