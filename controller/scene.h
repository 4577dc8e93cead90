// A controller's display data in a scene file: the controller section after
// the file's version and thumbnail (persist/scenefile.h),
//
//   render mode    2 bytes
//   state          2 bytes
//   show order     16 bytes: four 32-bit container indices (version 2 on)
//   select order   16 bytes (version 2 on)
//   the sections of the mesh, line, text and point containers, in this
//                  order whatever the show order
//   camera         92 bytes in 12 items: eye, target, up, axis point (12
//                  each), near, far (4 each), spare value, scale, far per
//                  scale, spare value 2 (8 each), projection flag, view mode
//                  (2 each); width and height are not stored
//
// and the thumbnail made from the saved frame. Grips, overlay data, the
// render factory and the view size are not stored.
#pragma once

#include <cstdint>
#include <vector>

#include "persist/scenefile.h"
#include "persist/serialize.h"
#include "platform/win/windef.h"

namespace vorerar {

class zimShowController;
class zimShowRender;

// Stores c's display data at `path`. A controller whose containers all hold
// nothing writes no file: an existing file at `path` is deleted instead.
// The thread's last error says how it went (ERROR_SUCCESS when done); c's
// progress function hears of a long save in bytes.
void SaveScene(zimShowController& c, const char* path, DWORD windowSize = SerializeWindowSize());

// Loads the scene file at `path` into c: its data, dirs, render mode, state,
// orders and camera are replaced, then the view is set up and drawn. A file
// that cannot be opened, or is not a scene file, changes nothing; one cut
// short loads what it holds. The thread's last error and the result say how
// it went (persist/scenefile.h); c's progress function hears of a long load.
// `report`, when not null, receives what the load made of the file (see
// LoadScene) once the controller section ran.
LoadResult OpenScene(zimShowController& c, const char* path,
                     DWORD windowSize = SerializeWindowSize(), LoadReport* report = nullptr);

// Loads a whole file (version, thumbnail, controller section) from a loading
// filter, with every step of OpenScene after the file is mapped. The result
// is the question a host's zimShowOpen leaves open: did the file load whole?
// Its records that found no memory (itemsDropped), its counts that named
// more than the file holds (countsCut), the lists that lost records (cuts),
// where the items ended (bytesConsumed) and whether that is the file's end
// (EndedWhereItShould; RunsPastEnd, TrailingBytes say which way it is not).
LoadReport LoadScene(zimShowController& c, zimShowSerializeFilter& f);

// The controller section through a filter: stores, counts or loads it (with
// the loading steps: clearing, render mode, state, setup and view refresh).
void SerializeControllerSection(zimShowController& c, zimShowSerializeFilter& f);

// The 256 x 256 thumbnail of the renderer's saved frame, scaled with
// HALFTONE, its aspect kept and centred, the rest zero: kThumbnailBytes
// bytes into `out`. False, `out` untouched, when the renderer has no saved
// frame to give.
bool MakeThumbnail(zimShowRender& r, unsigned char* out);

// What the vorerar command asks of a scene beyond a host's operations, in
// one place (controller/scene_check.cpp), so that the command reaches no
// further into the library.
//
// What c holds, per container.
struct SceneContents {
  std::uint64_t pens = 0, polylines = 0, lineVertices = 0;
  std::uint64_t materials = 0, meshes = 0, meshVertices = 0, triangles = 0;
  std::uint64_t texts = 0;
  std::uint64_t pointShapes = 0, points = 0;
};
SceneContents CountScene(zimShowController& c);

// A whole scene file's bytes (`length` of them) loaded into c as OpenScene
// loads a file, with the question zimShowOpen leaves open and the load
// report answers: did the loader read the file to its last byte and no
// further?
enum class SceneEnd { kWhole, kRunsPastEnd, kTrailingBytes };
struct SceneLoad {
  LONG version = 0;
  SceneEnd end = SceneEnd::kWhole;
  std::uint64_t readTo = 0;  // where the loader stopped
};
SceneLoad LoadSceneBytes(zimShowController& c, const unsigned char* bytes, std::uint64_t length);

// The entities that carry one of `ids`, by container (kMeshContainer,
// kLineContainer, kTextContainer, kPointContainer) and index there: what a
// pick's ids name, for a viewer that shows and moves what was picked in any
// scene through the host's operations.
struct SceneEntity {
  LONG id = 0;
  int container = 0;
  ULONG index = 0;
};
std::vector<SceneEntity> FindEntities(zimShowController& c, const std::vector<LONG>& ids);

}  // namespace vorerar
