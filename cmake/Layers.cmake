# The kit's layers and who may use whom (docs/architecture.md draws the same
# picture), checked at the end of the configure step on what the build
# itself says. A target "uses" whatever it links, takes include directories
# or -I options from, compiles as a source, or names inside a generator
# expression in any of those ($<BUILD_INTERFACE:...>, $<LINK_LIBRARY:...>,
# $<TARGET_OBJECTS:...> and the like are looked through to the targets and
# paths inside them), and every file its sources #include, followed through
# the tree's headers. Each such use must lie in the target's own layer or in
# one its row lists; a break stops the configure step naming the target or
# the file.
#
# The table, one row per layer. A layer is the directory its row names with
# everything below it that no other row claims (DIRS adds directories that
# belong to it too). USES lists what it may use besides itself: a layer, a
# directory standing for every layer below it ("platform" is each of the
# platform/ layers), or "*" for anything. A target of a checked kind in a
# directory that no row claims stops the configure step as well: a new
# layer gets its row here. The checking itself is in cmake/LayerCheck.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/LayerCheck.cmake)

ov_layer(platform/core       DIRS platform/include)  # the public headers live with core
ov_layer(platform/ber        USES platform/core)
ov_layer(platform/net        USES platform/core)
ov_layer(platform/pipe       USES platform/core)
ov_layer(platform/profile    USES platform/core)
ov_layer(platform/serial     USES platform/core)
ov_layer(platform/window     USES platform/core)
ov_layer(platform/window/x11 USES platform/window platform/core)
ov_layer(platform/spooler    USES platform/pipe platform/profile platform/window platform/core)
ov_layer(slip                USES platform)
ov_layer(snmp                USES platform)
ov_layer(print               USES platform)
ov_layer(desktop             USES platform)
ov_layer(peers               USES slip snmp print platform)
ov_layer(tests               USES *)
ov_layer(bench               USES *)
ov_layer(fuzz                USES *)
