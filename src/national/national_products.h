#pragma once
// The national and tropical products as the rest of the program asks for
// them: the cycles, started as tasks of their own, and their transfers.

#include "national/text_cycle.h"
#include "shell/neighbours.h"

class NationalProducts : public NationalService {
 public:
  void SPCDL() override;
  void SPCTDL() override;
  void SPCGDL() override;
  void TPCDL() override;
  Transfer& NationalTransfer() override;
  Transfer& TropicalTransfer() override;
  Transfer& NationalPictureTransfer() override;
  void ShowStoredProduct(const QString& item) override;
  void LoadStoredProducts() override;
};
