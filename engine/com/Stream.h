// A material stream: an environment, a feed composition and, after a flash, its result.
#pragma once

#include <memory>
#include <vector>

#include "engine/com/EngineObject.h"
#include "engine/com/EnvironmentState.h"
#include "engine/thermo/equilibrium/Flash.h"

namespace zivare::com {

class Stream final : public ComObject<Stream, bre::IBreStream, ObjectClass::Stream> {
 public:
  static constexpr IID kImplementationIid = privateIid(0x0A);

  ~Stream() override;

  ZIVARE_UNUSED_SLOT(7)
  ZIVARE_UNUSED_SLOT(8)
  HRESULT STDMETHODCALLTYPE PutEnvironment(bre::IBreEnvironment* environment) override;
  ZIVARE_UNUSED_SLOT(10)
  ZIVARE_UNUSED_SLOT(11)
  HRESULT STDMETHODCALLTYPE GetComposition(LONG phase, SAFEARRAY** fractions) override;
  HRESULT STDMETHODCALLTYPE PutComposition(LONG basis, SAFEARRAY** fractions) override;
  HRESULT STDMETHODCALLTYPE GetPhaseValue(LONG code, LONG phase, double* value) override;
  HRESULT STDMETHODCALLTYPE GetValue(LONG code, double* value) override;

  // What Solve flashes: the environment's mixture and the feed. EngineError when the
  // stream lacks either.
  std::shared_ptr<const thermo::Mixture> mixtureToFlash();
  const std::vector<double>& feed() const { return feed_; }
  void forgetResult() {
    solved_ = false;
    solvedMixture_.reset();
  }
  // Where a flash writes its result, after forgetResult: the room the stream's last result,
  // or the last stream released, left.
  thermo::FlashResult& resultRoom();
  // The result written to resultRoom() is the stream's, solved on `mixture`.
  void keepResult(std::shared_ptr<const thermo::Mixture> mixture);

 private:
  const thermo::FlashResult& solved() const;
  const thermo::FlashPhase& presentPhase(LONG phase) const;

  std::shared_ptr<EnvironmentState> environment_;
  std::vector<double> feed_;
  std::shared_ptr<const thermo::Mixture> solvedMixture_;
  std::unique_ptr<thermo::FlashResult> result_;  // an answer only while solved_
  bool solved_ = false;
};

}  // namespace zivare::com
