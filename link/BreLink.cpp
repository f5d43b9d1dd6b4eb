#include "link/BreLink.h"

#include <cctype>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>

#include "common/ComOwners.h"
#include "diagnostics/BreDiagnostics.h"
#include "link/BreLinkState.h"

namespace kovax {

namespace {

// Bytes of a table of n entries; a count whose table could not be addressed is refused
// as an allocation failure rather than wrapped round on a 32-bit size_t.
std::size_t tableBytes(int32_t n) {
  if (n < 0 || static_cast<std::size_t>(n) > std::numeric_limits<std::size_t>::max() / BreLink::kCasEntryBytes) {
    throw std::bad_alloc();
  }
  return static_cast<std::size_t>(n) * BreLink::kCasEntryBytes;
}

// Frees a vector's block, not just its elements.
template <class T>
void freeVector(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// The engine's component object for one CAS number, or empty when the database lacks it
// (a failing Item, or one that answers no object).
ComPtr<bre::IBreComponent> lookUpComponent(const ComPtr<bre::IBreComponentDatabase>& db, int32_t casNumber) {
  try {
    Variant number = Variant::i4(casNumber);
    ComPtr<bre::IBreComponent> component;
    comCall(db, &bre::IBreComponentDatabase::Item, *number.get(), component.put());
    return component;
  } catch (const ComError&) {
    return {};
  }
}

}  // namespace

BreComponentSet::~BreComponentSet() {
  freeVector(hostIndices);
  physProp.reset();
}

BreEnvironment::~BreEnvironment() {
  // Sets from the head to the end, each unlinked before it goes so that none recurses.
  fullSet = nullptr;
  std::unique_ptr<BreComponentSet> set = std::move(componentSets);
  while (set) {
    std::unique_ptr<BreComponentSet> next = std::move(set->next);
    set.reset();
    set = std::move(next);
  }
  environment.reset();
}

namespace {

// The leading decimal integer of one entry (white space, an optional sign, then digits),
// 0 when there is none. Parsed here rather than with strtol, whose `long` is 64 bits on
// Linux and 32 on Windows.
int64_t leadingInteger(const char* entry) {
  // At most 15 characters count: the 16th byte of the copy ends the text.
  char buffer[BreLink::kCasEntryBytes] = {};
  for (std::size_t i = 0; i < BreLink::kCasEntryBytes - 1 && entry[i] != '\0'; ++i) buffer[i] = entry[i];
  const char* p = buffer;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;  // at most 15 digits: no overflow
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
  return negative ? -value : value;
}

bool fitsEngineNumber(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

void reportNotFound(int32_t hostNumber) {
  char text[128];
  std::snprintf(text, sizeof text, "Information: Component number %d in component list not found in ZivAre database",
                static_cast<int>(hostNumber));
  BreWriteMessage(text);
}

}  // namespace

int32_t BreLink::ParseCasNumber(const char* entry) {
  // A value no engine number (int32) can hold counts as no number here; the map still
  // notes it as a component the database lacks.
  const int64_t value = leadingInteger(entry);
  if (value == 0 || !fitsEngineNumber(value)) return -1;
  return static_cast<int32_t>(value);
}

BreLink::BreLink(int32_t n, const char* table) {
  ComPtr<bre::IBreComponentDatabase> db;
  comCall(breLinkState().breWorkspace, &bre::IBreWorkspace::GetComponentDatabase, db.put());

  const std::size_t bytes = tableBytes(n);
  const auto count = static_cast<std::size_t>(n);
  componentCount = n;
  if (bytes > 0) casTable.assign(table, table + bytes);
  available.assign(count, 0);
  breIds.assign(count, -1);
  breIndexOfHost.assign(count, -1);
  breComponents.resize(count);
  std::vector<int32_t> found(count, 0);  // host numbers of the found components, in order

  int32_t m = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char* entry = table + i * kCasEntryBytes;
    const auto hostNumber = static_cast<int32_t>(i + 1);
    breIds[i] = ParseCasNumber(entry);
    if (breIds[i] == -1) {
      // No number (0, or -1 itself) writes nothing. A CAS number too long for the engine's
      // component numbers is one its database cannot hold: the host is told, as for any
      // number the database lacks.
      if (!fitsEngineNumber(leadingInteger(entry))) reportNotFound(hostNumber);
      continue;
    }
    ComPtr<bre::IBreComponent> component = lookUpComponent(db, breIds[i]);
    if (!component) {
      reportNotFound(hostNumber);
      continue;
    }
    available[i] = 1;
    found[static_cast<std::size_t>(m)] = hostNumber;
    breComponents[static_cast<std::size_t>(m)] = std::move(component);
    breIndexOfHost[i] = m;
    ++m;
  }
  availableCount = m;
  hostIndexOfBre.assign(found.begin(), found.begin() + m);
}

BreLink::~BreLink() {
  freeVector(available);
  freeVector(hostIndexOfBre);
  freeVector(breIds);
  freeVector(breIndexOfHost);
  freeVector(casTable);

  // Records from the head to the end, each once: its `next` is taken before it goes.
  std::unique_ptr<BreEnvironment> record = std::move(environments);
  while (record) {
    std::unique_ptr<BreEnvironment> next = std::move(record->next);
    record.reset();
    record = std::move(next);
  }
  componentCount = 0;

  // The components go last: the environments were built on them.
  for (auto& component : breComponents) component.reset();
  freeVector(breComponents);
}

}  // namespace kovax
