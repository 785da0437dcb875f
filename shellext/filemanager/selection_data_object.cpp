/*
 * Offers the selection through COM-style reference counting: QueryInterface adds a reference for
 * the receiver, and the Release that brings the count to zero deletes the object, so it must live
 * on the heap.
 */
#include "shellext/filemanager/selection_data_object.hpp"

namespace quarno::filemanager {

HRESULT SelectionDataObject::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDataObject) {
    *object = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG SelectionDataObject::Release() {
  // The count is kept in a local because the member is gone after the delete.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT SelectionDataObject::GetData(const FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  *medium = STGMEDIUM{TYMED_NULL, nullptr, nullptr};
  // `tymed` is a set of bits, so a request that allows other media as well is accepted.
  if (format->cfFormat != CF_HDROP || format->dwAspect != DVASPECT_CONTENT ||
      (format->tymed & TYMED_HGLOBAL) == 0) {
    return DV_E_FORMATETC;
  }
  DROPFILES* block = NewDropFiles(paths_);
  if (block == nullptr) return E_OUTOFMEMORY;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = block;
  return S_OK;
}

}  // namespace quarno::filemanager
