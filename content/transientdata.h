// zimShowTransientData: overlay data drawn over the scene. A controller of a
// window has two: the temporary data set (rebuilt by the host, drawn in the
// overlay pass) and the short-life data set (handed to the renderers once,
// drawn in the transient pass of every paint, moved by a transform).
#pragma once

namespace vorerar {

class zimShowRender;
class zimShowBufferContainer;

class zimShowTransientData {
 public:
  zimShowTransientData() = default;
  zimShowTransientData(const zimShowTransientData&) = delete;
  zimShowTransientData& operator=(const zimShowTransientData&) = delete;

  // Empties the set; the renderer it was handed to is forgotten.
  void ClearTransientSet();
  // Empties the set and gives its memory back.
  void ReleaseTransientSet();
  // Temporary set: projects and lays out its data for the renderer.
  int PrepareTempData(zimShowRender* render);
  // Temporary set: draws its data over the restored saved frame.
  void DrawTempData(zimShowRender* render, zimShowBufferContainer* meshes);
  // Short-life set: keeps the renderer and builds its buffers or projections.
  void HandShortLifeData(zimShowRender* render);
  void DrawShortLifeData();
  void ProjectShortLifeData();

  // The renderer the short-life set was handed to; null until then.
  zimShowRender* renderer = nullptr;
};

}  // namespace vorerar
