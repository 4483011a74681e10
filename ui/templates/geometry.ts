// The geometry kernel in one import: matrices, paths, SVG path data, shapes, polygons and slots.
export * from "./matrix";
export * from "./path";
export * from "./svgPath";
export * from "./shapes";
export * from "./polygon";
export * from "./slots";
