/*
 * Serves the object chain a client walks: the application gives out a workspace, and the workspace
 * its environments and component database. The workspace makes both children in its constructor,
 * while the application makes its workspace on the first request. Each getter nulls the out value,
 * then does its work inside guarded under its own operation name.
 */
#include "engine/com/Application.h"

#include "engine/com/ComponentDatabase.h"
#include "engine/com/Environment.h"

namespace zivare::com {

Workspace::Workspace() : environments_(Environments::create()), database_(ComponentDatabase::create()) {}
Workspace::~Workspace() = default;

// Copying the held pointer adds a reference and detach passes that one to the caller, so the
// workspace keeps its own.
HRESULT Workspace::GetEnvironments(bre::IBreEnvironments** environments) {
  if (environments) *environments = nullptr;
  return guarded(Operation::GetEnvironments, "ZivAre.Workspace", bre::IID_IBreWorkspace, [&] {
    requireOut(environments, "the environments");
    *environments = kovax::ComPtr<Environments>(environments_).detach();
  });
}

HRESULT Workspace::GetComponentDatabase(bre::IBreComponentDatabase** database) {
  if (database) *database = nullptr;
  return guarded(Operation::GetComponentDatabase, "ZivAre.Workspace", bre::IID_IBreWorkspace, [&] {
    requireOut(database, "the component database");
    *database = kovax::ComPtr<ComponentDatabase>(database_).detach();
  });
}

HRESULT Application::QueryInterface(REFIID riid, void** object) {
  if (object) *object = nullptr;
  // Counts the call; an injected failure leaves its description like every other one.
  const HRESULT entered = guarded(Operation::QueryInterface, "ZivAre.Application", IID_IUnknown, [] {});
  if (FAILED(entered)) return entered;
  return findInterface(riid, object);
}

HRESULT Application::findInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  // IRunnableObject is a second base with its own vtable, so the pointer must be cast to it; the
  // base class lookup handles the other IIDs.
  if (IsEqualIID(riid, IID_IRunnableObject)) {
    *object = static_cast<IRunnableObject*>(this);
    AddRef();
    return S_OK;
  }
  return Base::findInterface(riid, object);
}

HRESULT Application::GetWorkspace(bre::IBreWorkspace** workspace) {
  if (workspace) *workspace = nullptr;
  return guarded(Operation::GetWorkspace, "ZivAre.Application", bre::IID_IBreApplication, [&] {
    requireOut(workspace, "the workspace");
    // Kept after the first call, so later calls return the same workspace.
    if (!workspace_) workspace_ = Workspace::create();
    *workspace = kovax::ComPtr<Workspace>(workspace_).detach();
  });
}

HRESULT Application::GetRunningClass(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = bre::CLSID_BreApplication;
  return S_OK;
}

HRESULT Application::Run(BindContext) {
  return guarded(Operation::Run, "ZivAre.Application", IID_IRunnableObject, [&] { running_ = true; });
}

}  // namespace zivare::com
