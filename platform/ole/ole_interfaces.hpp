// The interfaces of the data-object model. Objects are shared through
// std::shared_ptr, which keeps their reference count; QueryInterface asks
// an object for another of its interfaces.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ole/ole_types.hpp"

namespace quarno::ole {

class IUnknown : public std::enable_shared_from_this<IUnknown> {
 public:
  virtual ~IUnknown() = default;
  // The object as interface T, or null when it does not offer it.
  template <typename T>
  std::shared_ptr<T> QueryInterface() {
    return std::dynamic_pointer_cast<T>(shared_from_this());
  }
};

class IEnumFORMATETC : public virtual IUnknown {
 public:
  virtual HRESULT Next(std::uint32_t count, FORMATETC* formats, std::uint32_t* fetched) = 0;
  virtual HRESULT Skip(std::uint32_t count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(std::shared_ptr<IEnumFORMATETC>& copy) = 0;
};

class IDataObject : public virtual IUnknown {
 public:
  virtual HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) = 0;
  virtual HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) { return E_NOTIMPL; }
  virtual HRESULT QueryGetData(const FORMATETC& format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(const FORMATETC&, FORMATETC& out) {
    out.ptd = nullptr;
    return E_NOTIMPL;
  }
  virtual HRESULT SetData(const FORMATETC&, STGMEDIUM&, bool /*release*/) { return E_NOTIMPL; }
  virtual HRESULT EnumFormatEtc(std::uint32_t direction, std::shared_ptr<IEnumFORMATETC>& out) = 0;
  virtual HRESULT DAdvise() { return OLE_E_ADVISENOTSUPPORTED; }
  virtual HRESULT DUnadvise() { return OLE_E_ADVISENOTSUPPORTED; }
  virtual HRESULT EnumDAdvise(std::shared_ptr<IUnknown>& out) {
    out.reset();
    return OLE_E_ADVISENOTSUPPORTED;
  }
};

class IDropSource : public virtual IUnknown {
 public:
  virtual HRESULT QueryContinueDrag(bool escape_pressed, std::uint32_t key_state) = 0;
  virtual HRESULT GiveFeedback(std::uint32_t effect) = 0;
};

struct POINTL {
  std::int32_t x = 0, y = 0;
};

class IDropTarget : public virtual IUnknown {
 public:
  virtual HRESULT DragEnter(const std::shared_ptr<IDataObject>& data, std::uint32_t key_state,
                            POINTL point, std::uint32_t& effect) = 0;
  virtual HRESULT DragOver(std::uint32_t key_state, POINTL point, std::uint32_t& effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(const std::shared_ptr<IDataObject>& data, std::uint32_t key_state, POINTL point,
                       std::uint32_t& effect) = 0;
};

// A data object that can hand its data over on a worker thread.
class IAsyncOperation : public virtual IUnknown {
 public:
  virtual HRESULT SetAsyncMode(bool async) = 0;
  virtual HRESULT GetAsyncMode(bool& async) = 0;
  virtual HRESULT StartOperation() = 0;
  virtual HRESULT InOperation(bool& in_operation) = 0;
  virtual HRESULT EndOperation(HRESULT result, std::uint32_t effect) = 0;
};

}  // namespace quarno::ole
