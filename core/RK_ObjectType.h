#pragma once
// RK_ObjectType: the common base of the library's typed objects. It carries no
// data; its one virtual operation names the concrete class by a small number.
// Nothing in the library branches on the id. Thread safety: none needed.

enum RK_TypeId {
  RK_TYPE_IMAGE = 1,
  RK_TYPE_MESH = 2,
  RK_TYPE_ANNOTATION2D = 3,
  RK_TYPE_ANNOMODEL2D = 4,
  RK_TYPE_NBOX = 5,
  RK_TYPE_FACEDETECTION = 6,
  RK_TYPE_POLYGON = 12,
  RK_TYPE_SINGLEHEAD = 18
};

class RK_ObjectType {
 public:
  virtual ~RK_ObjectType() = default;
  virtual int type_id() const = 0;
};
