// Die-cut (contour) shapes: which shapes, templates and photos they concern.
import { defaultContourBorder } from "./shapes";
import type { Shape, Template } from "./template";
import type { OutlineProject } from "./traceTypes";

export function isContourShape(shape: Pick<Shape, "kind">): boolean {
  return shape.kind === "contour";
}

/** The sticker's border around its photo's outline in mm, never negative. */
export function contourBorder(shape: Pick<Shape, "border">): number {
  const border = typeof shape.border === "number" && Number.isFinite(shape.border) ? shape.border : defaultContourBorder;
  return Math.max(0, border);
}

export function templateHasContour(template: Pick<Template, "generator" | "slots">): boolean {
  if (template.generator && isContourShape(template.generator.shape)) return true;
  return template.slots.some((slot) => isContourShape(slot.shape));
}

/**
 * The photos of a contour layout that still need tracing: named by the bin, then by every
 * page's slots, each once, known to the layout and without an outline ("rect" counts as one).
 */
export function imagesNeedingOutline(project: OutlineProject): string[] {
  if (!templateHasContour(project.template)) return [];
  const named = new Set<string>();
  for (const entry of project.bin) named.add(entry.imageId);
  for (const page of project.pages) {
    for (const content of Object.values(page.contents)) if (content?.imageId) named.add(content.imageId);
  }
  return [...named].filter((id) => {
    const meta = Object.hasOwn(project.images, id) ? project.images[id] : undefined;
    return meta !== undefined && !meta.outline;
  });
}
