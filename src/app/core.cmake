# The Qt-free part of src/app: StationLoop, the pass counter, the worker thread and the
# hand-off from the worker to the GUI thread.
didada_add_library(app SOURCES
  wake_flag.cpp
  DEPENDS port
)
