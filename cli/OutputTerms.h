// What the words of a flash's output mean, shown under `kovax flash --help` and `kovax run
// --help`; docs/output.md says the same at length.
#pragma once

namespace kovax::cli {

// One raw string literal holds the whole help text, so line breaks, column spacing and quotation
// marks print just as typed and no escapes are read in it. The text starts with a line break,
// because the one after the opening bracket belongs to it, and a closing bracket followed by a
// quotation mark would end it early. Being inline, it is one object however many sources include
// it. As an example of its beta: liquids of amounts A1 = 0.3 and A2 = 0.1 give beta = 0.75, so
// xLiquid is 0.75 x xLiquid1 + 0.25 x xLiquid2.
inline constexpr const char* kFlashTerms = R"(
The flash's answer (docs/output.md):
  phases           only those there: vapour, liquid, aqueous liquid (a liquid whose water mole
                   fraction is above 0.5); two liquids alike are liquid 1 and liquid 2
  incipient        a phase with none of the feed in it, shown at a bubble point (the first bubble)
                   or a dew point (the first drop), as flashes by VF give it
  vapour fraction  the vapour's share of the feed's amount (molar)
  mole share       a phase's share of the feed's amount; mass share the same by mass
  amount           the phase's flow (the feed's flow times its mole share)
  molar mass       of the phase's composition; density = molar mass / V
  Z                compressibility factor P V / (R T), R = 8314.46 J/(kmol K)
  H, S, V, Cp      the phase's enthalpy, entropy, volume and isobaric heat capacity, per kmol or
                   per kg (--basis); an empty place means the plug-in gave no value
  K liquid         y / x of each component, vapour over that liquid
  updated stream   the host's stream vector after --update: H and S per kg
With --host-arrays, the plug-in's own arrays as the host receives them:
  zFeed, yVapour, xLiquid1, xLiquid2   feed, vapour, first and second liquid mole fractions
  xLiquid, liquid  the two liquids mixed: beta x xLiquid1 + (1 - beta) x xLiquid2
  beta             the first liquid's share of all the liquid, A1 / (A1 + A2); 1 with one liquid
  kLiquid1/2       y / x against the first and second liquid
  value 11         the engine's phase value 11, the isobaric heat capacity, J/(kmol K)
  fraction         vapour: the vapour fraction; liquid, liquid1, liquid2: shares of the feed
  1e+35            the host's missing value: no number there (an absent phase or K-value)
  status           the routine's status: 0 solved, -1 failed
)";

}  // namespace kovax::cli
