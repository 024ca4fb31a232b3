// One row of the launcher's result list, tagged by the kind of thing it stands for.

/** An open window; `icon`, when it has one, is a path on the page's origin. */
export type AppResult = { type: 'app'; id: number; app_name: string; title: string; icon?: string };
export type FileResult = { type: 'file'; path: string; name: string; icon?: string };
export type SnippetResult = { type: 'snippet'; title: string; content: string; tags: string[] | null };
export type WebResult = { type: 'web'; query: string };
export type ClipboardResult = { type: 'clipboard'; text: string };
/** An installed application, which Enter starts; `icon` is a path on the page's origin. */
export type LaunchResult = { type: 'launch'; id: string; name: string; texts: string[]; icon: string | null };

export type SearchResult =
	AppResult | FileResult | SnippetResult | WebResult | ClipboardResult | LaunchResult;
