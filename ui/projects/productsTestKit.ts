// Fixtures shared by the product tests: a filled layout and a stand-in for the layout reader.
import { deepClone } from "../app/helpers";
import { isRecord } from "../templates/normalise";
import { parseTemplate } from "../templates/templateFile";
import { makeSlotContent, type Project } from "./project";
import type { LayoutReader } from "./productsModel";
import { gridTemplate, projectOn } from "./projectTestKit";

/** A grid layout whose pages hold the given slot → photo maps; every photo is known. */
export function filledLayout(pages: Record<string, string>[], extraPhotos: string[] = []): Project {
  const ids = [...new Set([...pages.flatMap((p) => Object.values(p)), ...extraPhotos])];
  const project = projectOn(gridTemplate(), ids);
  project.name = "Cats layout";
  project.pages = pages.map((contents, i) => ({
    id: `pg_${i}`,
    contents: Object.fromEntries(Object.entries(contents).map(([slot, image]) => [slot, makeSlotContent({ imageId: image })])),
  }));
  return project;
}

/** Reads the layout part as stored, its template (when an object) through the real template reader. */
export const readStoredLayout: LayoutReader = (raw) => {
  const layout = deepClone(raw) as Project;
  const template: unknown = layout.template;
  const marked = isRecord(template) ? { ...template, schema: "varnel.template" } : template;
  return { ...layout, template: parseTemplate(marked, { keepId: true }) };
};
