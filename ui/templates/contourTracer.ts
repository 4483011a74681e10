// The contour tracer in one import: outline tracing, mask operations, rings, placement of a
// photo in a contour slot and the cut paths of slots.
export * from "./traceTypes";
export * from "./traceMask";
export * from "./traceRings";
export * from "./traceOutline";
export * from "./contourShapes";
export * from "./contourPlacement";
export * from "./contourCut";
