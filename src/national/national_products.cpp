/*
 * Hands the national service's calls to the text and picture cycles. Each cycle command starts a
 * coroutine task and does not await it, so the caller goes on while the run waits on its server.
 * The transfer getters and the stored-product calls pass straight through.
 */
#include "national_products.h"

#include "national/graphics_cycle.h"
#include "national/stored_products.h"

namespace {

// Each run is a task of its own; the handler returns at once.
QCoro::Task<> StartNational(bool withGraphics) {
  if (withGraphics)
    co_await TextCycles::Instance().SPCDL();
  else
    co_await TextCycles::Instance().SPCTDL();
}

QCoro::Task<> StartTropical() { co_await TextCycles::Instance().TPCDL(); }

QCoro::Task<> StartGraphics() { co_await SPCGDL(); }

}  // namespace

void NationalProducts::SPCDL() { StartNational(true); }
void NationalProducts::SPCTDL() { StartNational(false); }
void NationalProducts::SPCGDL() { StartGraphics(); }
void NationalProducts::TPCDL() { StartTropical(); }
Transfer& NationalProducts::NationalTransfer() { return TextCycles::Instance().TransferOf(Group::National); }
Transfer& NationalProducts::TropicalTransfer() { return TextCycles::Instance().TransferOf(Group::Tropical); }
Transfer& NationalProducts::NationalPictureTransfer() { return PictureTransfer(); }
void NationalProducts::LoadStoredProducts() { ReloadStoredProducts(); }
// A text viewer is tried first, and only an item that none of them knows goes on to the picture
// viewer.
void NationalProducts::ShowStoredProduct(const QString& item) {
  if (!ShowStoredTexts(item)) ShowStoredPicture(item);
}
