#pragma once
// SampleSet: what a network is trained on. Each sample has a target (+1 for
// a face or an eye, -1 for anything else), a loss weight, and its inputs,
// computed on request so that large sets keep only their raw windows.
//
// WindowSet holds raw grey windows of one network's kind and prepares them
// through the finder's own XWindowPrep, so training sees exactly the inputs
// detection sees: 30 x 30 candidate windows (equalised over 900 pixels),
// 20 x 20 face windows (lighting correction, masked equalisation) or 25 x 15
// eye windows (equalisation; a window marked mirrored is read with its rows
// reversed, as the finder reads the windows of a face's right half).
// A sample's class is the sign of its target: positives (target above 0) and
// negatives each carry a class weight (1 by default).
//
// Thread safety: `inputs`, `target`, `weight` may be called from several
// threads while nobody adds to the set.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "detect/XWindowPrep.h"

class SampleSet {
 public:
  virtual ~SampleSet() = default;
  virtual std::size_t size() const = 0;
  virtual std::int32_t input_count() const = 0;
  virtual float target(std::size_t i) const = 0;
  virtual float weight(std::size_t i) const = 0;
  virtual void inputs(std::size_t i, float* values) const = 0;
};

enum class WindowKind { kCandidate, kFace, kEye };

class WindowSet : public SampleSet {
 public:
  WindowSet(WindowKind kind, const XWindowPrep& prep);

  WindowKind kind() const { return m_kind; }
  const XWindowPrep& prep() const { return m_prep; }
  std::int32_t width() const;
  std::int32_t height() const;
  std::size_t window_bytes() const { return static_cast<std::size_t>(width() * height()); }

  void add(const unsigned char* window, bool positive, bool mirrored = false);
  // A sample of target `target` in [-1, 1].
  void add_graded(const unsigned char* window, float target, bool mirrored = false);
  void append(const WindowSet& other);
  // Keeps the samples whose index `keep` says true, in order.
  void filter(const std::vector<bool>& keep);
  void set_class_weights(float positive, float negative);
  // Weights that give the positives and the negatives equal total weight,
  // times `negative_share` for the negatives.
  void balance(float negative_share = 1.0f);

  std::size_t positives() const { return m_positives; }
  std::size_t negatives() const { return size() - m_positives; }
  const unsigned char* window(std::size_t i) const { return m_pixels.data() + i * window_bytes(); }
  bool mirrored(std::size_t i) const { return m_mirrored[i] != 0; }

  std::size_t size() const override { return m_target.size(); }
  std::int32_t input_count() const override;
  float target(std::size_t i) const override { return m_target[i]; }
  float weight(std::size_t i) const override { return m_target[i] > 0 ? m_positive_weight : m_negative_weight; }
  void inputs(std::size_t i, float* values) const override;

 private:
  WindowKind m_kind;
  const XWindowPrep& m_prep;
  std::vector<unsigned char> m_pixels;
  std::vector<float> m_target;
  std::vector<unsigned char> m_mirrored;
  std::size_t m_positives = 0;
  float m_positive_weight = 1.0f;
  float m_negative_weight = 1.0f;
};
