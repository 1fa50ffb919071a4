# Heavy headers that most translation units include, compiled once per target.
set(LUMO_PCH_HEADERS
  <algorithm> <functional> <map> <memory> <optional> <string> <string_view> <vector>
  <glm/glm.hpp> <glm/gtc/quaternion.hpp> <nlohmann/json.hpp> <spdlog/spdlog.h>)

function(lumo_pch target)
  target_precompile_headers(${target} PRIVATE ${LUMO_PCH_HEADERS} ${ARGN})
endfunction()
