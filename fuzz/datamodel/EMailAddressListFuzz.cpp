// Address-list header values and address edit texts: read into the address list, shown in
// every display form, de-duplicated, split, and stored and read back. Nothing may crash or
// hang, and the stored list must read back with the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "EMailAddressListUtils.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  TEMailAddressList list;
  list.AddAddresses(text);
  (void)list.DisplayAddresses("; ");
  (void)list.DisplayNames(", ");
  (void)list.DisplayNamesAndAddresses("; ", true);
  (void)list.DisplayFirstNameAndAddress(true);
  (void)list.NamesAndAddressesRaw();
  const QByteArray stored = list.SaveToString();
  TEMailAddressList again;
  if (!again.LoadFromString(stored) || again.Count() != list.Count() || again.SaveToString() != stored)
    abort();
  list.DeleteDoubles();

  const QStringList parts = TEMailAddressList::SplitAddressList(text);
  TEMailAddressList single;
  for (const QString& p : parts) {
    single.AddAddress(p);
    (void)EmailAddressKey(p);
  }
  if (!parts.isEmpty()) single.DeleteAddress(parts.first());
  fuzz::drainEvents();
  return 0;
}
