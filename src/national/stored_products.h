#pragma once
// What the national and tropical cycles do with what they store: the View
// items of both windows enabled by a new product's row and disabled when
// nothing of their kind is left, the purge of expired products, the
// alerts of a new product's row, and the nineteen viewers that show a
// kind's stored products in the shared text window.

#include <QString>

#include "national/text_cycle.h"

class StoredProducts : public NationalSteps {
 public:
  void EnableNewProductItems(int row, const QString& storedPath) override;
  QCoro::Task<bool> RaiseAlerts(int row, QString storedPath, QString archiveName) override;  // RaiseNewProductAlerts
  void PurgeExpiredProducts(Group group) override;
  void DisableMissingProductItems(Group group) override;
};

// At start-up: the stored text products that have expired are deleted,
// and the View items of the kinds still stored are enabled as their
// arrival enabled them (the newest national storm report shown).
void ReloadStoredProducts();

// The viewer of a text item ("mnuWWPub" ... "mnuEPACTWD"): every unexpired
// stored product of its kind, newest first, in the shared text window under
// the item's caption (expired ones are deleted).  False for other names.
bool ShowStoredTexts(const QString& item);

// The text crawler of a new product of the kind.
QString NewProductCrawlerText(const QString& kind);

// Installs the steps into the cycles and the product items' command.
void InstallNationalProducts();
