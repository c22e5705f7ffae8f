#pragma once
// Loads the built shared library as a host would, through dlopen, and
// resolves the exports by name. Every HostLibrary loads its own copy of the
// file, in a folder of its own, so each one starts with a freshly constructed
// engine.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "OsprelKTR.h"
#include "tools/trainer/TempFolder.h"

class HostLibrary {
 public:
  HostLibrary() {
    {
      std::ifstream src(OSPREL_LIBRARY, std::ios::binary);
      std::ofstream(m_copy.file("OsprelKTR.so"), std::ios::binary) << src.rdbuf();
    }
    m_handle = dlopen(m_copy.file("OsprelKTR.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
      std::fprintf(stderr, "dlopen: %s\n", dlerror());
      std::abort();
    }
    Initialize = symbol<decltype(&PV_Initialize)>("PV_Initialize");
    SetDetectionParams = symbol<decltype(&PV_SetDetectionParams)>("PV_SetDetectionParams");
    ProcessImage = symbol<decltype(&PV_ProcessImage)>("PV_ProcessImage");
    ProcessImageEx = symbol<decltype(&PV_ProcessImageEx)>("PV_ProcessImageEx");
    GetFaceData = symbol<decltype(&PV_GetFaceData)>("PV_GetFaceData");
    GetEyes = symbol<decltype(&PV_GetEyes)>("PV_GetEyes");
    NumOfAnnotations = symbol<decltype(&PV_NumOfAnnotations)>("PV_NumOfAnnotations");
    AnnotationLabel = symbol<decltype(&PV_AnnotationLabel)>("PV_AnnotationLabel");
    AnnotationNumOfPoints = symbol<decltype(&PV_AnnotationNumOfPoints)>("PV_AnnotationNumOfPoints");
    AnnotationPoint = symbol<decltype(&PV_AnnotationPoint)>("PV_AnnotationPoint");
    GetLastError = symbol<decltype(&PV_GetLastError)>("PV_GetLastError");
    GetVersion = symbol<decltype(&PV_GetVersion)>("PV_GetVersion");
  }
  ~HostLibrary() { dlclose(m_handle); }
  HostLibrary(const HostLibrary&) = delete;
  HostLibrary& operator=(const HostLibrary&) = delete;

  std::string last_error() const { return GetLastError(); }

  decltype(&PV_Initialize) Initialize;
  decltype(&PV_SetDetectionParams) SetDetectionParams;
  decltype(&PV_ProcessImage) ProcessImage;
  decltype(&PV_ProcessImageEx) ProcessImageEx;
  decltype(&PV_GetFaceData) GetFaceData;
  decltype(&PV_GetEyes) GetEyes;
  decltype(&PV_NumOfAnnotations) NumOfAnnotations;
  decltype(&PV_AnnotationLabel) AnnotationLabel;
  decltype(&PV_AnnotationNumOfPoints) AnnotationNumOfPoints;
  decltype(&PV_AnnotationPoint) AnnotationPoint;
  decltype(&PV_GetLastError) GetLastError;
  decltype(&PV_GetVersion) GetVersion;

 private:
  template <class F>
  F symbol(const char* name) {
    void* address = dlsym(m_handle, name);
    if (!address) {
      std::fprintf(stderr, "missing export %s\n", name);
      std::abort();
    }
    return reinterpret_cast<F>(address);
  }

  TempFolder m_copy;
  void* m_handle = nullptr;
};
