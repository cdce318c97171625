#pragma once

#include "CardNumber.h"
#include "CardRegister.h"

#include <QList>

namespace desk {

class TDataModule1;

// The card window's query of a typed card: the `ZhuHuCard` rows holding
// exactly that number (the register keeps one, older data may hold more).
QList<CardRow> CardRowsFor(TDataModule1& db, const CardNumber& card);

} // namespace desk
