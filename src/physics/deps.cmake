# Box2D 2.4 holds the bodies, fixtures, joints and contacts of the physics worlds.
find_library(QD_BOX2D box2d REQUIRED)
target_link_libraries(${QD_LIB} PUBLIC ${QD_BOX2D})
