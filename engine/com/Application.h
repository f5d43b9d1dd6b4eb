// The application object (what CoCreateInstance of the engine's application class makes)
// and its workspace.
#pragma once

#include "engine/com/EngineObject.h"

namespace zivare::com {

class ComponentDatabase;
class Environments;

class Workspace final : public ComObject<Workspace, bre::IBreWorkspace, ObjectClass::Workspace> {
 public:
  static constexpr IID kImplementationIid = privateIid(0x03);
  Workspace();
  ~Workspace() override;

  HRESULT STDMETHODCALLTYPE GetEnvironments(bre::IBreEnvironments** environments) override;
  ZIVARE_UNUSED_SLOT(8)
  ZIVARE_UNUSED_SLOT(9)
  HRESULT STDMETHODCALLTYPE GetComponentDatabase(bre::IBreComponentDatabase** database) override;

 private:
  kovax::ComPtr<Environments> environments_;
  kovax::ComPtr<ComponentDatabase> database_;
};

using BindContext = LPBINDCTX;

class Application final : public ComObject<Application, bre::IBreApplication, ObjectClass::Application>,
                          public IRunnableObject {
 public:
  static constexpr IID kImplementationIid = privateIid(0x04);
  using Base = ComObject<Application, bre::IBreApplication, ObjectClass::Application>;

  // Counted and open to injected failures: the QueryInterface clients call. The class
  // factory uses findInterface.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  // The interfaces of the base and IRunnableObject.
  HRESULT findInterface(REFIID riid, void** object);
  ULONG STDMETHODCALLTYPE AddRef() override { return Base::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return Base::Release(); }

  ZIVARE_UNUSED_SLOT(7)
  HRESULT STDMETHODCALLTYPE GetWorkspace(bre::IBreWorkspace** workspace) override;

  // IRunnableObject: OleRun runs the application through Run.
  HRESULT STDMETHODCALLTYPE GetRunningClass(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE Run(BindContext) override;
  BOOL STDMETHODCALLTYPE IsRunning() override { return running_ ? TRUE : FALSE; }
  HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL) override { return S_OK; }

 private:
  bool running_ = false;
  kovax::ComPtr<Workspace> workspace_;
};

}  // namespace zivare::com
