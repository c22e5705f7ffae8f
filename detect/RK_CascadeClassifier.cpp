/*
 * Fills the cascade record, then builds the evaluator from it; if either step fails, both are
 * emptied so they cannot disagree.
 */
#include "detect/RK_CascadeClassifier.h"

void RK_CascadeClassifier::clear() {
  m_cascade = RK_Cascade();
  m_evaluator.clear();
}

RK_InStream* RK_CascadeClassifier::read(RK_InStream& in) {
  clear();
  if (!m_cascade.read(in) || !m_evaluator.load(m_cascade)) {
    clear();
    return nullptr;
  }
  return &in;
}

bool RK_CascadeClassifier::load(const RK_Cascade& cascade) {
  clear();
  m_cascade = cascade;
  if (m_evaluator.load(m_cascade)) return true;
  clear();
  return false;
}
