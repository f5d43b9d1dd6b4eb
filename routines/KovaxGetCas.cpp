#include "routines/KovaxRoutines.h"

#include <limits>

#include "common/FpGuard.h"
#include "diagnostics/BreDiagnostics.h"
#include "interfaces/HostServices.h"

namespace {

constexpr int32_t kRootBlockId = 2;
constexpr int32_t kContextWord = 199;      // of the root block: the current context's ID
constexpr int32_t kRegistrationWord = 85;  // of the context block: the registration's ID
constexpr int32_t kRegistrationWords = 2;  // word 1: built flag, word 2: the table's ID
constexpr int32_t kEntryWords = 4;
constexpr int32_t kEntryChars = 16;

// Handed to HOST_COMPCAS on every call; the host's to use, never set or read here.
int32_t casWork = 0;

// Pool word k, 1-based as the host numbers them.
int32_t& poolWord(int32_t k) { return HOST_POOL[k - 1]; }

// A block the host cannot place (location 0) ends the registration: its words are never
// touched.
struct BlockUnavailable {
  int32_t id;
  int32_t words;  // -1 for a block looked up
};

int32_t findBlock(int32_t id) {
  const int32_t location = HOST_FINDBLOCK(&id);
  if (location < 1) throw BlockUnavailable{id, -1};
  return location;
}

int32_t newBlock(int32_t words, int32_t* id) {
  int32_t location = 0;
  HOST_NEWBLOCK(&words, id, &location);
  if (location < 1) throw BlockUnavailable{*id, words};
  return location;
}

// Drops every hyphen of a 16-character entry, closes up the rest to the left and pads
// with blanks: the link reads an entry's leading digits as the whole number.
void normaliseEntry(int32_t* entry) {
  const char* text = reinterpret_cast<const char*>(entry);
  char digits[kEntryChars];
  int32_t kept = 0;
  for (int32_t i = 0; i < kEntryChars; ++i) {
    if (text[i] != '-') digits[kept++] = text[i];
  }
  for (; kept < kEntryChars; ++kept) digits[kept] = ' ';
  const int32_t chars = kEntryChars;
  const int32_t words = kEntryWords;
  HOST_PACKTEXT(&chars, digits, kEntryChars, &words, entry);
}

void startLink(int32_t tableLocation, int32_t* ready) {
  // The count is handed over where the host keeps it: word 13 of HOST_PROPCTL.
  int32_t status = 0;
  KOVAX_INITIALIZE(&HOST_PROPCTL[12], reinterpret_cast<const char*>(&poolWord(tableLocation)), &status);
  if (status == 0) *ready = 1;
}

void registerComponents(int32_t* ready) {
  const int32_t contextLocation = findBlock(poolWord(findBlock(kRootBlockId) + kContextWord));
  const int32_t registrationId = poolWord(contextLocation + kRegistrationWord);

  if (registrationId != 0) {
    const int32_t registration = findBlock(registrationId);
    if (poolWord(registration) != 1) return;
    startLink(findBlock(poolWord(registration + 1)), ready);
    return;
  }

  const int32_t n = HOST_PROPCTL[12];
  if (n < 0) {
    // No table of a negative size: the link refuses the count itself, without reading a table.
    int32_t status = 0;
    KOVAX_INITIALIZE(&HOST_PROPCTL[12], nullptr, &status);
    return;
  }

  if (n > std::numeric_limits<int32_t>::max() / kEntryWords) {
    const kovax::BreText text = kovax::BreFormat(
        "Error in KOVAX_GETCAS: %d components are too many for a CAS table in the host's pool", static_cast<int>(n));
    kovax::BreFail({text.text});
    return;
  }

  // Both blocks are made before the context names the registration: a table there is no
  // room for leaves the context unregistered, so the next call tries again from the start.
  int32_t newRegistrationId = 0, tableId = 0;
  const int32_t registration = newBlock(kRegistrationWords, &newRegistrationId);
  const int32_t table = newBlock(kEntryWords * n, &tableId);
  poolWord(registration) = 1;
  poolWord(registration + 1) = tableId;
  poolWord(contextLocation + kRegistrationWord) = newRegistrationId;

  const int32_t one = 1;
  for (int32_t i = 1; i <= n; ++i) {
    int32_t* entry = &poolWord(table + kEntryWords * (i - 1));
    int32_t status = 0;
    HOST_COMPCAS(&i, &casWork, entry, &one, &status);
    if (status == 1) normaliseEntry(entry);
  }
  startLink(table, ready);
}

}  // namespace

KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_GETCAS(int32_t* ready) {
  kovax::FpGuard guard;
  *ready = 0;
  try {
    registerComponents(ready);
  } catch (const BlockUnavailable& block) {
    // Reported from the routine's own handler: the text then host error 4, nothing thrown
    // back into the host.
    const kovax::BreText text = block.words < 0
                                    ? kovax::BreFormat(
                                          "Error in KOVAX_GETCAS: the host's pool has no block with ID %d; the "
                                          "component list cannot be registered",
                                          static_cast<int>(block.id))
                                    : kovax::BreFormat(
                                          "Error in KOVAX_GETCAS: the host's pool has no room for a block of %d "
                                          "words; the component list cannot be registered",
                                          static_cast<int>(block.words));
    kovax::BreFail({text.text});
  } catch (...) {
    // Nothing here raises; should a host service throw, the host hears "not ready".
    *ready = 0;
    kovax::BreFail({"Error in KOVAX_GETCAS: unexpected failure while registering the component list"});
  }
}
