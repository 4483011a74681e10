// Die-cut outputs (stickers, cut files, prints of contour layouts) need every photo's outline.
// Photos imported before tracing finished, or opened from an older file, are traced here.
import { imagesNeedingOutline } from "../templates/contourShapes";
import { traceMissingOutlines } from "../projects/photoLibrary";
import type { Project } from "../projects/project";

/**
 * The project with an outline for every photo its contour layout uses. Returns the same
 * project when nothing had to be traced, else a copy with the traced photos' records replaced.
 */
export async function ensureOutlines(project: Project): Promise<Project> {
  const missing = imagesNeedingOutline(project);
  if (missing.length === 0) return project;
  const traced = await traceMissingOutlines(project.images, missing);
  if (Object.keys(traced).length === 0) return project;
  return { ...project, images: { ...project.images, ...traced } };
}
